#include "core/threads/cpu.h"

#include <cpuid.h>

#include "core/threads/processors.h"

namespace qlx {

qlx_cpu_info_t qlx_cpu_info{0, 0};

int32_t qlx_cpuid_available() noexcept {
#if defined(__x86_64__)
    // Every x86-64 processor has CPUID; the EFLAGS ID-bit test only matters
    // on 32-bit processors, where the compiler's helper performs it.
    return 1;
#else
    return __get_cpuid_max(0, nullptr) != 0;
#endif
}

void qlx_cpuid(uint32_t* eax, uint32_t* ebx, uint32_t* ecx, uint32_t* edx) noexcept {
    unsigned a, b, c, d;
    __cpuid_count(*eax, *ecx, a, b, c, d);
    *eax = a;
    *ebx = b;
    *ecx = c;
    *edx = d;
}

int32_t CpuQuery::CpuidAvailable() const { return qlx_cpuid_available(); }

void CpuQuery::Cpuid(uint32_t* eax, uint32_t* ebx, uint32_t* ecx, uint32_t* edx) const {
    qlx_cpuid(eax, ebx, ecx, edx);
}

uint64_t CpuQuery::Xgetbv(uint32_t index) const {
    // Written as inline assembly so that this file needs no XSAVE target
    // option; the caller makes sure the instruction exists.
    uint32_t lo, hi;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(index));
    return (uint64_t(hi) << 32) | lo;
}

const CpuQuery& qlx_hardware_cpu() noexcept {
    static const CpuQuery hardware;
    return hardware;
}

namespace {

struct Regs {
    uint32_t eax, ebx, ecx, edx;
};

Regs cpuid(const CpuQuery& cpu, uint32_t leaf, uint32_t subleaf = 0) {
    Regs r{leaf, 0, subleaf, 0};
    cpu.Cpuid(&r.eax, &r.ebx, &r.ecx, &r.edx);
    return r;
}

constexpr bool bit(uint32_t value, int n) { return (value >> n) & 1u; }

// OSXSAVE and AVX in leaf 1, then the SSE and AVX state in XCR0.  XGETBV is
// only executed once OSXSAVE says that it exists.
bool avx_usable(const CpuQuery& cpu, const Regs& leaf1) {
    if (!bit(leaf1.ecx, 27) || !bit(leaf1.ecx, 28)) return false;
    return (cpu.Xgetbv(0) & 0x6) == 0x6;
}

bool standard_leaves(const CpuQuery& cpu, uint32_t* max_leaf) {
    if (!cpu.CpuidAvailable()) return false;
    *max_leaf = cpuid(cpu, 0).eax;
    return *max_leaf != 0;
}

bool avx2_usable(const CpuQuery& cpu, uint32_t max_leaf, const Regs& leaf1) {
    if (max_leaf < 7 || !avx_usable(cpu, leaf1)) return false;
    return bit(cpuid(cpu, 7, 0).ebx, 5);
}

}  // namespace

int32_t qlx_has_avx(const CpuQuery& cpu) noexcept {
    uint32_t max_leaf;
    if (!standard_leaves(cpu, &max_leaf)) return 0;
    return avx_usable(cpu, cpuid(cpu, 1));
}

int32_t qlx_has_avx2(const CpuQuery& cpu) noexcept {
    uint32_t max_leaf;
    if (!standard_leaves(cpu, &max_leaf)) return 0;
    return avx2_usable(cpu, max_leaf, cpuid(cpu, 1));
}

int32_t qlx_has_fma3(const CpuQuery& cpu) noexcept {
    uint32_t max_leaf;
    if (!standard_leaves(cpu, &max_leaf)) return 0;
    Regs leaf1 = cpuid(cpu, 1);
    return bit(leaf1.ecx, 12) && avx_usable(cpu, leaf1);
}

void qlx_detect_cpu(qlx_cpu_info_t* info, uint32_t mask, const CpuQuery& cpu) noexcept {
    info->processors = uint32_t(qlx_count_processors());
    uint32_t max_leaf;
    if (standard_leaves(cpu, &max_leaf)) {
        Regs leaf0 = cpuid(cpu, 0);
        // The vendor text runs through EBX, EDX, ECX: "Auth" "enti" "cAMD".
        bool amd = leaf0.ebx == 0x68747541u && leaf0.edx == 0x69746E65u && leaf0.ecx == 0x444D4163u;

        Regs leaf1 = cpuid(cpu, 1);
        uint32_t f = 0;
        if (bit(leaf1.edx, 23)) f |= CPU_MMX;
        if (bit(leaf1.edx, 25)) f |= CPU_SSE | CPU_MMXEXT;
        if (bit(leaf1.edx, 26)) f |= CPU_SSE2;
        if (bit(leaf1.ecx, 0)) f |= CPU_SSE3;
        if (bit(leaf1.ecx, 9)) f |= CPU_SSSE3;
        if (bit(leaf1.ecx, 19)) f |= CPU_SSE41;
        if (bit(leaf1.ecx, 20)) f |= CPU_SSE42;

        if (avx_usable(cpu, leaf1)) {
            f |= CPU_AVX;
            if (bit(leaf1.ecx, 12)) f |= CPU_FMA3;
            if (avx2_usable(cpu, max_leaf, leaf1)) f |= CPU_AVX2;
        }

        if (cpuid(cpu, 0x80000000u).eax > 0x80000000u) {
            Regs ext1 = cpuid(cpu, 0x80000001u);
            if (bit(ext1.edx, 31)) f |= CPU_3DNOW;
            if (bit(ext1.ecx, 5)) f |= CPU_LZCNT;
            if (amd && bit(ext1.edx, 22)) f |= CPU_MMXEXT;
        }
        info->features |= f;
    }
    info->features &= mask;
}

void qlx_detect_cpu(uint32_t mask) noexcept { qlx_detect_cpu(&qlx_cpu_info, mask); }

}  // namespace qlx
