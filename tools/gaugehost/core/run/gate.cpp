#include "core/run/gate.h"

extern "C" {
// Read by the crash handlers; written only by the one thread that calls module code.
volatile long gaugehostModuleRuns = 0;
gaugehost::gate::Call* gaugehostGateCall = nullptr;
std::uint32_t gaugehostGateHostStack = 0;
void gaugehostGate(gaugehost::gate::Call* call);
}

namespace gaugehost::gate {

// cdecl, one argument: the Call. Pushes the host's callee-saved registers,
// keeps its stack pointer in a global, moves 64 KiB down (touching each page
// the first time, below the thread's committed stack limit at fs:8, so that
// the stack grows as Windows grows it), pushes the arguments, calls, records
// what came back and returns on the host's own stack pointer.
__attribute__((naked)) void gaugehostGateEntry() {
    asm(".globl _gaugehostGate\n"
        "_gaugehostGate:\n"
        "    push %ebp\n"
        "    push %ebx\n"
        "    push %esi\n"
        "    push %edi\n"
        "    mov 20(%esp), %eax\n"
        "    mov %eax, _gaugehostGateCall\n"
        "    mov %esp, _gaugehostGateHostStack\n"
        "    lea -65536(%esp), %edx\n"
        "    cmp %fs:8, %edx\n"
        "    jae 5f\n"
        "    mov $16, %ecx\n"
        "1:  sub $4096, %esp\n"
        "    orl $0, (%esp)\n"
        "    dec %ecx\n"
        "    jnz 1b\n"
        "5:  mov %edx, %esp\n"
        "    mov %ebx, 40(%eax)\n"
        "    mov %esi, 44(%eax)\n"
        "    mov %edi, 48(%eax)\n"
        "    mov %ebp, 52(%eax)\n"
        "    mov 4(%eax), %esi\n"
        "    mov 8(%eax), %ecx\n"
        "2:  test %ecx, %ecx\n"
        "    jz 3f\n"
        "    dec %ecx\n"
        "    pushl (%esi,%ecx,4)\n"
        "    jmp 2b\n"
        "3:  mov %esp, 32(%eax)\n"
        "    fnstcw 22(%eax)\n"
        "    mov 44(%eax), %esi\n"
        "    movl $1, _gaugehostModuleRuns\n"
        "    call *(%eax)\n"
        "    movl $0, _gaugehostModuleRuns\n"
        "    mov _gaugehostGateCall, %ecx\n"
        "    mov %eax, 16(%ecx)\n"
        "    mov %esp, 36(%ecx)\n"
        "    mov %ebx, 56(%ecx)\n"
        "    mov %esi, 60(%ecx)\n"
        "    mov %edi, 64(%ecx)\n"
        "    mov %ebp, 68(%ecx)\n"
        "    cld\n"
        "    fnstsw 20(%ecx)\n"
        "    xor %edx, %edx\n"
        "    cmpl $0, 12(%ecx)\n"
        "    je 4f\n"
        "    fstpl 24(%ecx)\n"
        "    mov $7, %edx\n"
        // The stack top the form leaves: 0 (empty) for a routine, 7 (one value) for a callback.
        "4:  movzwl 20(%ecx), %eax\n"
        "    shr $11, %eax\n"
        "    and $7, %eax\n"
        "    cmp %edx, %eax\n"
        "    je 6f\n"
        "    fninit\n"
        "    fldcw 22(%ecx)\n"
        "6:  mov _gaugehostGateHostStack, %esp\n"
        "    pop %edi\n"
        "    pop %esi\n"
        "    pop %ebx\n"
        "    pop %ebp\n"
        "    ret\n");
}

void run(Call& call) { gaugehostGate(&call); }

std::string breach(const Call& call) {
    std::string text;
    const std::int64_t popped = std::int64_t(call.stackAfter) - call.stackAtCall, pops = 4ll * call.count;
    if (popped != pops)
        text = "popped " + std::to_string(popped) + " bytes; a stdcall routine of this form pops " + std::to_string(pops);
    std::string clobbered;
    const std::pair<const char*, std::uint32_t Registers::*> registers[] = {
        {"ebx", &Registers::ebx}, {"esi", &Registers::esi}, {"edi", &Registers::edi}, {"ebp", &Registers::ebp}};
    for (auto [name, field] : registers)
        if (call.before.*field != call.after.*field) clobbered += (clobbered.empty() ? "" : ", ") + std::string(name);
    if (!clobbered.empty()) text += (text.empty() ? "" : "; it ") + ("clobbered " + clobbered);
    const int top = (call.fpuStatus >> 11) & 7, expected = call.returnsReal ? 7 : 0;
    if (top != expected) {
        const int left = (expected - top + 8) % 8;
        const std::string x87 = call.returnsReal && top == 0
                                    ? "returned no value in st(0)"
                                    : "left " + std::to_string(left) + (left == 1 ? " value" : " values") +
                                          (call.returnsReal ? " beyond its result" : "") + " on the x87 stack";
        text += (text.empty() ? "" : "; it ") + x87;
    }
    return text;
}

bool moduleRuns() { return gaugehostModuleRuns; }

Running::Running(bool module) : was_(gaugehostModuleRuns) { gaugehostModuleRuns = module; }
Running::~Running() { gaugehostModuleRuns = was_; }

}  // namespace gaugehost::gate
