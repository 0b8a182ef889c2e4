// Processor feature detection.
//
// qlx_detect_cpu runs once per process, inside the one-time initialisation,
// and fills qlx_cpu_info; afterwards the record is only read, without locks.
// The library itself is built for baseline x86-64: SIMD code lives in the
// per-tier translation units and only runs when these bits allow it.
#pragma once

#include <cstdint>

namespace qlx {

enum cpu_feature_e : uint32_t {
    CPU_MMX = 0x20,
    CPU_3DNOW = 0x80,
    CPU_MMXEXT = 0x200,
    CPU_SSE2 = 0x2000,
    CPU_SSE3 = 0x8000,
    CPU_SSE = 0x10000,
    CPU_SSSE3 = 0x20000,
    CPU_SSE42 = 0x40000,
    CPU_SSE41 = 0x80000,
    CPU_LZCNT = 0x100000,
    CPU_AVX = 0x200000,
    CPU_FMA3 = 0x400000,
    CPU_AVX2 = 0x800000,
};

struct qlx_cpu_info_t {
    uint32_t features;    // cpu_feature_e bits
    uint32_t processors;  // usable logical processors, at least 1
};

// The process-wide record: zero before detection.
extern qlx_cpu_info_t qlx_cpu_info;

// The instructions that query the processor, one thin wrapper each.  Tests
// replace them with recorded register values.
class CpuQuery {
public:
    virtual ~CpuQuery() = default;
    // Non-zero when the CPUID instruction exists.
    virtual int32_t CpuidAvailable() const;
    // Loads EAX (leaf) and ECX (sub-leaf) from their pointers, runs CPUID and
    // stores the four result registers through the pointers.
    virtual void Cpuid(uint32_t* eax, uint32_t* ebx, uint32_t* ecx, uint32_t* edx) const;
    // XGETBV of extended control register `index`.  Only called once CPUID
    // leaf 1 has shown OSXSAVE.
    virtual uint64_t Xgetbv(uint32_t index) const;
};

// The processor itself.
const CpuQuery& qlx_hardware_cpu() noexcept;

int32_t qlx_cpuid_available() noexcept;
void qlx_cpuid(uint32_t* eax, uint32_t* ebx, uint32_t* ecx, uint32_t* edx) noexcept;

// 1 when the processor has AVX (leaf 1 ECX bits 27 OSXSAVE and 28 AVX) and
// the operating system saves the SSE and AVX register state (XGETBV bits 1
// and 2); else 0.
int32_t qlx_has_avx(const CpuQuery& cpu = qlx_hardware_cpu()) noexcept;
// 1 when qlx_has_avx holds and leaf 7 sub-leaf 0 (asked only when the
// highest standard leaf is at least 7) reports EBX bit 5; else 0.
int32_t qlx_has_avx2(const CpuQuery& cpu = qlx_hardware_cpu()) noexcept;
// 1 when leaf 1 ECX bit 12 (FMA) is set and qlx_has_avx holds; else 0.
int32_t qlx_has_fma3(const CpuQuery& cpu = qlx_hardware_cpu()) noexcept;

// Fills info->processors, ORs the detected feature bits into info->features
// and then keeps only the bits of `mask`.
void qlx_detect_cpu(qlx_cpu_info_t* info, uint32_t mask,
                    const CpuQuery& cpu = qlx_hardware_cpu()) noexcept;
// Detection into qlx_cpu_info.
void qlx_detect_cpu(uint32_t mask) noexcept;

}  // namespace qlx
