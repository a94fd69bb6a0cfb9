#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

// Flushes denormal operands and results to zero while in scope, and restores
// the caller's mode after. The filters' and needles' states decay through the
// denormal range in silence, where each operation can cost a hundred times
// more; and the readings' bits must not depend on the mode a caller runs in.
class ScopedFlushDenormals
{
public:
    ScopedFlushDenormals() noexcept
        : saved (read())
    {
        write (saved | flushBits);
    }

    ~ScopedFlushDenormals() { write (saved); }

    ScopedFlushDenormals (const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator= (const ScopedFlushDenormals&) = delete;

private:
#if defined(__x86_64__) || defined(__i386__)
    static constexpr std::uint64_t flushBits = 0x8040; // flush to zero, denormals are zero
    static std::uint64_t read() noexcept { return _mm_getcsr(); }
    static void write (std::uint64_t bits) noexcept { _mm_setcsr (static_cast<unsigned int> (bits)); }
#elif defined(__aarch64__)
    static constexpr std::uint64_t flushBits = std::uint64_t { 1 } << 24; // FZ
    static std::uint64_t read() noexcept
    {
        std::uint64_t bits;
        asm volatile("mrs %0, fpcr"
                     : "=r"(bits));
        return bits;
    }
    static void write (std::uint64_t bits) noexcept { asm volatile("msr fpcr, %0"
                                                                   :
                                                                   : "r"(bits)); }
#else
    static constexpr std::uint64_t flushBits = 0;
    static std::uint64_t read() noexcept { return 0; }
    static void write (std::uint64_t) noexcept {}
#endif

    std::uint64_t saved;
};
