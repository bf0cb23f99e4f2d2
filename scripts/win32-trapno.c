/* Preloaded into every process of the i386 tree that scripts/win32env runs under qemu-i386.
 * qemu leaves the trap number of the signal context at -1, and Wine names a fault by that number:
 * an access violation would arrive as an illegal instruction, a division by zero as a
 * floating-point error. This wraps sigaction so that, before Wine's handler runs, the trap number
 * is filled in from the signal and its si_code, as the kernel would have done.
 * Built with the host's gcc -m32 -nostdlib: no libc headers, so the i386 layouts are spelled out. */

#define SIGILL 4
#define SIGTRAP 5
#define SIGFPE 8
#define SIGSEGV 11
#define SA_SIGINFO 4
#define RTLD_NEXT ((void *)-1)

/* struct sigaction of glibc on i386 */
struct action {
    void *handler;
    unsigned long mask[32];
    int flags;
    void *restorer;
};

typedef void (*info_handler)(int, void *, void *);
typedef int (*sigaction_fn)(int, const struct action *, struct action *);

extern void *dlsym(void *, const char *);

static info_handler wine_handlers[32];

/* Trap numbers of the x86 exceptions behind each signal. */
static unsigned trap_for(int sig, int code) {
    switch (sig) {
    case SIGSEGV: return code == 0x80 /* SI_KERNEL */ ? 13 : 14;   /* general protection : page fault */
    case SIGILL: return 6;                                          /* invalid opcode */
    case SIGFPE: return code == 1 /* FPE_INTDIV */ ? 0 : code == 2 /* FPE_INTOVF */ ? 4 : 16;
    case SIGTRAP: return code == 2 /* TRAP_TRACE */ ? 1 : 3;       /* single step : int3 */
    }
    return 0xffffffffu;
}

static void fill_trapno(int sig, void *info, void *context) {
    int code = ((int *)info)[2];                      /* si_signo, si_errno, si_code */
    unsigned *gregs = (unsigned *)((char *)context + 20); /* uc_flags, uc_link, uc_stack (12) */
    if (gregs[12] == 0xffffffffu) gregs[12] = trap_for(sig, code); /* REG_TRAPNO */
    wine_handlers[sig](sig, info, context);
}

static int wrapped(int sig) { return sig == SIGSEGV || sig == SIGILL || sig == SIGFPE || sig == SIGTRAP; }

int sigaction(int sig, const struct action *act, struct action *old) {
    static sigaction_fn real;
    if (!real) real = (sigaction_fn)dlsym(RTLD_NEXT, "sigaction");
    info_handler previous = wrapped(sig) ? wine_handlers[sig] : 0;
    int result;
    if (wrapped(sig) && act && (act->flags & SA_SIGINFO) && (unsigned long)act->handler > 1) {
        struct action mine;
        const char *from = (const char *)act;
        char *to = (char *)&mine;
        for (unsigned i = 0; i < sizeof mine; ++i) to[i] = from[i];
        wine_handlers[sig] = (info_handler)act->handler;
        mine.handler = (void *)fill_trapno;
        result = real(sig, &mine, old);
    } else {
        result = real(sig, act, old);
    }
    /* Whoever asks sees the handler that was installed, not this wrapper. */
    if (result == 0 && old && old->handler == (void *)fill_trapno) old->handler = (void *)previous;
    return result;
}
