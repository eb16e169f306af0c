// RpcGuardedCall for x86-64 Windows: GCC has no __try/__except, so the function carries
// its own exception scope, handled by the system's __C_specific_handler. The scope's
// filter (RpcGuardFilter) decides with the RPC runtime's own rule whether to take an
// exception and writes its code into this frame's slot at 32(%rsp); the handler returns
// it.
        .text
        .globl  RpcGuardedCall
        .def    RpcGuardedCall; .scl 2; .type 32; .endef
        .seh_proc RpcGuardedCall
RpcGuardedCall:
        subq    $40, %rsp               // 32 bytes for the callee, 8 for the code
        .seh_stackalloc 40
        .seh_endprologue
        .seh_handler __C_specific_handler, @except
        .seh_handlerdata
        .long   1                       // one scope:
        .rva    .Lcall, .Lcalled, RpcGuardFilter, .Lfailed
        .text
        movq    %rcx, %rax              // the function
        movq    %rdx, %rcx              // its context, its first argument
.Lcall:
        callq   *%rax
        nop
.Lcalled:
        addq    $40, %rsp
        ret
.Lfailed:
        movl    32(%rsp), %eax
        addq    $40, %rsp
        ret
        .seh_endproc
