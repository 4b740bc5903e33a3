// The gate every call into module code passes: it calls a stdcall routine
// with its 32-bit arguments on a stretch of stack below the host's own
// frames, records the stack pointer and the callee-saved registers before the
// call and after it, and puts them back, so that a routine that pops the
// wrong number of bytes, clobbers ebx, esi, edi or ebp, or leaves the x87
// stack other than its form says (empty, or one value for a value callback)
// is found out and the host goes on. While module code runs, a flag says so: a fault then is the
// module's, any other fault is the host's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace gaugehost::gate {

// An argument as the 32-bit word the routine finds on its stack.
template <class T>
std::uint32_t word(T value) {
    if constexpr (std::is_pointer_v<T>)
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(value));
    else
        return static_cast<std::uint32_t>(value);
}

struct Registers {
    std::uint32_t ebx, esi, edi, ebp;
};

struct Call {
    const void* routine;
    const std::uint32_t* arguments;
    std::uint32_t count;
    std::uint32_t returnsReal;  // nonzero: the result comes back in st(0)
    std::uint32_t result;       // eax
    std::uint16_t fpuStatus;    // the x87 status word on return: its stack top in bits 11 to 13
    std::uint16_t fpuControl;   // the x87 control word at the call, put back when the stack is reset
    double real;                // st(0), for value callbacks
    std::uint32_t stackAtCall;  // esp at the call, the arguments pushed
    std::uint32_t stackAfter;   // esp when the routine returned
    Registers before, after;
};
static_assert(offsetof(Call, routine) == 0 && offsetof(Call, arguments) == 4 && offsetof(Call, count) == 8);
static_assert(offsetof(Call, returnsReal) == 12 && offsetof(Call, result) == 16 && offsetof(Call, real) == 24);
static_assert(offsetof(Call, fpuStatus) == 20 && offsetof(Call, fpuControl) == 22);
static_assert(offsetof(Call, stackAtCall) == 32 && offsetof(Call, stackAfter) == 36);
static_assert(offsetof(Call, before) == 40 && offsetof(Call, after) == 56);

// Runs the call. Not reentrant: module code never calls back into module code.
void run(Call& call);

// What the routine broke of the calling convention, or empty:
// "popped 12 bytes; a stdcall routine of this form pops 0", "clobbered ebx".
std::string breach(const Call& call);

// Whether module code runs now (inside the gate, or inside the loader's
// calls into the module while it is loaded and unloaded).
bool moduleRuns();

// Marks a stretch of the host's own code that module code called (a panel
// service), or of module code the loader runs, for as long as it lives.
class Running {
public:
    explicit Running(bool module);
    ~Running();
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    long was_;
};

}  // namespace gaugehost::gate
