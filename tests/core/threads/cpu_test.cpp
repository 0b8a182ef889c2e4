/*
 * Checks CPU feature detection against scripted processors and then against the real one. A test
 * starts from a bare fake, sets single register bits and passes the fake through the query
 * interface; the resulting feature word is compared bit for bit. The fake also logs the leaves
 * requested and counts XGETBV calls, so tests can assert that an instruction was not issued, not
 * just that a feature is absent. The last test uses the default query and compares the result with
 * the flags in /proc/cpuinfo.
 */
#include "core/threads/cpu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "core/threads/processors.h"

namespace {

using qlx::CpuQuery;
using qlx::qlx_cpu_info_t;

// The values index Regs::r, so this order has to match nothing but the fake's own reads and
// writes. The vendor string uses a different order, see Vendor.
enum Reg { EAX, EBX, ECX, EDX };

struct Regs {
    uint32_t r[4] = {0, 0, 0, 0};
};

// A processor described by recorded register values.  It notes every leaf
// asked for and every XGETBV, and answers leaves it does not know with zeros.
class RecordedCpu : public CpuQuery {
public:
    int32_t CpuidAvailable() const override { return available; }
    void Cpuid(uint32_t* eax, uint32_t* ebx, uint32_t* ecx, uint32_t* edx) const override {
        // The leaf is logged before *eax is overwritten with the answer. Only the leaf is kept,
        // not the subleaf.
        asked.insert(*eax);
        // The key includes ECX as the subleaf. The setters store under subleaf 0, so a caller that
        // leaves another value in ECX gets zeros even for a leaf that was filled in.
        auto it = leaves.find({*eax, *ecx});
        Regs v = it == leaves.end() ? Regs{} : it->second;
        *eax = v.r[EAX];
        *ebx = v.r[EBX];
        *ecx = v.r[ECX];
        *edx = v.r[EDX];
    }
    uint64_t Xgetbv(uint32_t index) const override {
        ++xgetbv_calls;
        return index == 0 ? xcr0 : 0;
    }

    // Needs at least 12 characters, because three blocks of four bytes are copied without a length
    // check.
    void Vendor(const char* text, uint32_t max_leaf) {
        Regs v;
        v.r[EAX] = max_leaf;
        // CPUID returns the vendor in the order EBX, EDX, ECX: "GenuineIntel" is stored as "Genu",
        // "ineI" and "ntel".
        std::memcpy(&v.r[EBX], text, 4);
        std::memcpy(&v.r[EDX], text + 4, 4);
        std::memcpy(&v.r[ECX], text + 8, 4);
        leaves[{0, 0}] = v;
    }
    // ORs into the register, so repeated calls for one leaf add up, while Set replaces the whole
    // register. Both create a zeroed leaf on first use.
    void SetBit(uint32_t leaf, Reg reg, int bit) { leaves[{leaf, 0}].r[reg] |= 1u << bit; }
    void Set(uint32_t leaf, Reg reg, uint32_t value) { leaves[{leaf, 0}].r[reg] = value; }

    int32_t available = 1;
    // Bits 0 to 2 are the x87, SSE and AVX state, so by default the system counts as having
    // enabled AVX.
    uint64_t xcr0 = 0x7;
    std::map<std::pair<uint32_t, uint32_t>, Regs> leaves;
    // Mutable because the query methods that record the calls are const.
    mutable std::set<uint32_t> asked;
    mutable int xgetbv_calls = 0;
};

uint32_t Detect(const RecordedCpu& cpu, uint32_t mask = ~0u) {
    qlx_cpu_info_t info{0, 0};
    qlx::qlx_detect_cpu(&info, mask, cpu);
    return info.features;
}

// An Intel processor with extended leaves up to 80000001h and nothing else.
RecordedCpu Bare(const char* vendor = "GenuineIntel", uint32_t max_leaf = 7) {
    RecordedCpu cpu;
    cpu.Vendor(vendor, max_leaf);
    // Reports 80000001h as the highest extended leaf, so bits set there by a test are within the
    // announced range.
    cpu.Set(0x80000000u, EAX, 0x80000001u);
    return cpu;
}

struct BitCase {
    const char* name;
    uint32_t leaf;
    Reg reg;
    int bit;
    uint32_t expected;
};

TEST(CpuDetect, EachRegisterBitGivesItsFeature) {
    const BitCase cases[] = {
        {"MMX", 1, EDX, 23, 0x20},
        {"SSE sets MMXEXT too", 1, EDX, 25, 0x10000 | 0x200},
        {"SSE2", 1, EDX, 26, 0x2000},
        {"SSE3", 1, ECX, 0, 0x8000},
        {"SSSE3", 1, ECX, 9, 0x20000},
        {"SSE4.1", 1, ECX, 19, 0x80000},
        {"SSE4.2 alone leaves SSE4.1 out", 1, ECX, 20, 0x40000},
        {"3DNow", 0x80000001u, EDX, 31, 0x80},
        {"LZCNT", 0x80000001u, ECX, 5, 0x100000},
        {"MMXEXT bit on a processor that is not AMD", 0x80000001u, EDX, 22, 0},
        {"AVX without OSXSAVE", 1, ECX, 28, 0},
        {"FMA without AVX", 1, ECX, 12, 0},
    };
    for (const BitCase& c : cases) {
        // A fresh processor for each row keeps bits of earlier rows from leaking in. The
        // comparison is exact, so a feature reported in addition fails as well.
        RecordedCpu cpu = Bare();
        cpu.SetBit(c.leaf, c.reg, c.bit);
        EXPECT_EQ(Detect(cpu), c.expected) << c.name;
    }
}

TEST(CpuDetect, AmdTakesMmxextFromTheExtendedLeaf) {
    RecordedCpu amd = Bare("AuthenticAMD");
    amd.SetBit(0x80000001u, EDX, 22);
    amd.SetBit(0x80000001u, EDX, 31);
    EXPECT_EQ(Detect(amd), 0x200u | 0x80u);

    // Differs from the AMD name only in its last character, so a comparison that stops short of
    // the full 12 bytes would wrongly accept bit 22.
    RecordedCpu other = Bare("AuthenticAMx");
    other.SetBit(0x80000001u, EDX, 22);
    EXPECT_EQ(Detect(other), 0u);
}

struct AvxCase {
    const char* name;
    bool osxsave, avx, fma, avx2;
    uint64_t xcr0;
    uint32_t max_leaf;
    uint32_t expected;  // of the AVX, FMA3 and AVX2 bits
    bool xgetbv_allowed;
    bool leaf7_allowed;
};

// Each row removes one condition from a processor that has everything. XCR0 must have both bits 1
// and 2: 0x3 lacks bit 2 and 0x5 lacks bit 1, and each of them loses all three features.
TEST(CpuDetect, AvxFamilyNeedsOsxsaveXgetbvAndLeaf7) {
    const uint32_t kAvx = 0x200000, kFma3 = 0x400000, kAvx2 = 0x800000;
    const AvxCase cases[] = {
        {"everything", true, true, true, true, 0x7, 7, kAvx | kFma3 | kAvx2, true, true},
        {"XCR0 bits 1 and 2 are enough", true, true, true, true, 0x6, 7, kAvx | kFma3 | kAvx2, true,
         true},
        {"no FMA", true, true, false, true, 0x7, 7, kAvx | kAvx2, true, true},
        {"no AVX2 in leaf 7", true, true, true, false, 0x7, 7, kAvx | kFma3, true, true},
        {"no OSXSAVE: XGETBV must not run", false, true, true, true, 0x7, 7, 0, false, true},
        {"AVX state not enabled", true, true, true, true, 0x3, 7, 0, true, true},
        {"SSE state not enabled", true, true, true, true, 0x5, 7, 0, true, true},
        {"no AVX bit", true, false, true, true, 0x7, 7, 0, true, true},
        {"highest leaf 6: leaf 7 is not asked", true, true, true, true, 0x7, 6, kAvx | kFma3, true, false},
    };
    for (const AvxCase& c : cases) {
        RecordedCpu cpu = Bare("GenuineIntel", c.max_leaf);
        if (c.osxsave) cpu.SetBit(1, ECX, 27);
        if (c.avx) cpu.SetBit(1, ECX, 28);
        if (c.fma) cpu.SetBit(1, ECX, 12);
        if (c.avx2) cpu.SetBit(7, EBX, 5);
        cpu.SetBit(1, ECX, 19);  // SSE4.1 stays whatever happens to AVX
        cpu.xcr0 = c.xcr0;

        // 0x80000 is the SSE4.1 bit set above. Having it in every expectation shows that a failed
        // AVX check drops only the AVX family.
        EXPECT_EQ(Detect(cpu), c.expected | 0x80000u) << c.name;
        EXPECT_EQ(qlx::qlx_has_avx(cpu), (c.expected & kAvx) ? 1 : 0) << c.name;
        EXPECT_EQ(qlx::qlx_has_fma3(cpu), (c.expected & kFma3) ? 1 : 0) << c.name;
        EXPECT_EQ(qlx::qlx_has_avx2(cpu), (c.expected & kAvx2) ? 1 : 0) << c.name;
        // XGETBV raises an invalid opcode fault when OSXSAVE is clear, so a wrong result bit would
        // be the lesser problem. The count covers all four calls above. The flag only forbids; a
        // true value does not demand a call.
        if (!c.xgetbv_allowed) {
            EXPECT_EQ(cpu.xgetbv_calls, 0) << c.name;
        }
        if (!c.leaf7_allowed) {
            // Leaf 7 has its AVX2 bit set in this row, yet it lies above the reported maximum of 6
            // and must not be read.
            EXPECT_EQ(cpu.asked.count(7), 0u) << c.name;
        }
    }
}

TEST(CpuDetect, ProcessorsWithoutLeavesHaveNoFeatures) {
    RecordedCpu no_cpuid = Bare();
    no_cpuid.SetBit(1, EDX, 26);
    // With CPUID unavailable not even leaf 0 may be requested, hence the check for an empty log.
    // The SSE2 bit is there to show up if it were read anyway.
    no_cpuid.available = 0;
    EXPECT_EQ(Detect(no_cpuid), 0u);
    EXPECT_TRUE(no_cpuid.asked.empty());

    RecordedCpu no_leaves = Bare("GenuineIntel", 0);
    no_leaves.SetBit(1, EDX, 26);
    EXPECT_EQ(Detect(no_leaves), 0u);
    EXPECT_EQ(no_leaves.asked.count(1), 0u);

    // Extended leaf 80000001h is read only when 80000000h reports more.
    RecordedCpu no_ext = Bare();
    no_ext.Set(0x80000000u, EAX, 0x80000000u);
    // The 3DNow bit sits in a leaf above the reported maximum, so it must not reach the result.
    no_ext.SetBit(0x80000001u, EDX, 31);
    EXPECT_EQ(Detect(no_ext), 0u);
    EXPECT_EQ(no_ext.asked.count(0x80000001u), 0u);
}

TEST(CpuDetect, MaskKeepsOnlyAllowedBitsAndProcessorsAreCounted) {
    RecordedCpu cpu = Bare();
    cpu.SetBit(1, EDX, 26);
    cpu.SetBit(1, ECX, 19);
    cpu.SetBit(1, ECX, 27);
    cpu.SetBit(1, ECX, 28);
    cpu.SetBit(7, EBX, 5);
    qlx_cpu_info_t info{0, 0};
    // Masks out AVX2 alone. The processor offers SSE2, SSE4.1, AVX and AVX2, so the first three
    // remain.
    qlx::qlx_detect_cpu(&info, ~0x800000u, cpu);
    EXPECT_EQ(info.features, 0x2000u | 0x80000u | 0x200000u);
    EXPECT_EQ(info.processors, uint32_t(qlx::qlx_count_processors()));
    EXPECT_GE(info.processors, 1u);
}

// The kernel's own view of this processor, where it publishes one.
std::set<std::string> KernelCpuFlags() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        // Matches only at the start of the line, and the function returns at the first match, so
        // one processor's flags stand for the machine. A missing file or one without such a line
        // gives an empty set, which makes the test skip.
        if (line.rfind("flags", 0) != 0) continue;
        std::istringstream words(line.substr(line.find(':') + 1));
        std::set<std::string> flags;
        for (std::string w; words >> w;) flags.insert(w);
        return flags;
    }
    return {};
}

TEST(CpuDetect, HardwareAgreesWithTheKernel) {
    std::set<std::string> flags = KernelCpuFlags();
    if (flags.empty()) GTEST_SKIP() << "no processor flags published";
    qlx_cpu_info_t info{0, 0};
    qlx::qlx_detect_cpu(&info, ~0u);
    const std::pair<const char*, uint32_t> pairs[] = {
        {"mmx", 0x20},     {"sse", 0x10000},   {"sse2", 0x2000},  {"pni", 0x8000},  {"ssse3", 0x20000},
        {"sse4_1", 0x80000}, {"sse4_2", 0x40000}, {"avx", 0x200000}, {"fma", 0x400000}, {"avx2", 0x800000},
    };
    // Compares both ways: a flag missing on either side fails. The kernel lists SSE3 as "pni".
    for (auto [flag, bit] : pairs) EXPECT_EQ(flags.count(flag) != 0, (info.features & bit) != 0) << flag;
}

}  // namespace
