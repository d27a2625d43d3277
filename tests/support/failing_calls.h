#pragma once
// Faults a test plants in a process of its own: from the call on, one system
// call of that process (and of every program it starts) fails with a chosen
// error, as it does on some network and user-space file systems. Made with a
// seccomp filter, so the program under test runs unchanged.

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cstddef>
#include <cstdint>

namespace orvane::testing {

// False where the machine refuses the filter.
inline bool fail_system_call(long number, int error) {
  sock_filter filter[4] = {};
  filter[0].code = BPF_LD | BPF_W | BPF_ABS;
  filter[0].k = static_cast<uint32_t>(offsetof(seccomp_data, nr));
  filter[1].code = BPF_JMP | BPF_JEQ | BPF_K;
  filter[1].k = static_cast<uint32_t>(number);
  filter[1].jt = 0;
  filter[1].jf = 1;
  filter[2].code = BPF_RET | BPF_K;
  filter[2].k = SECCOMP_RET_ERRNO | (static_cast<uint32_t>(error) & SECCOMP_RET_DATA);
  filter[3].code = BPF_RET | BPF_K;
  filter[3].k = SECCOMP_RET_ALLOW;
  sock_fprog program{4, filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

}  // namespace orvane::testing
