#pragma once

// While one of these lives, the thread that made it meets a file's
// permissions as any user does: the superuser's powers to pass them
// (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH) are set aside from the thread's
// effective set, and given back when it goes. A file whose mode refuses
// reading (or writing) is then refused whoever runs the test, the superuser
// of a CI machine too. The powers stay permitted, so they can come back;
// threads started meanwhile inherit the thread's set. For a user who never
// had them, nothing changes.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

namespace wendril::test {

class AsAnOrdinaryUser {
public:
    AsAnOrdinaryUser()
    {
        if (syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct without[2];
        std::memcpy(without, saved_, sizeof without);
        for (const int power : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            without[power / 32].effective &= ~(1u << (power % 32));
        changed_ = syscall(SYS_capset, &header_, without) == 0;
    }
    ~AsAnOrdinaryUser()
    {
        if (changed_)
            syscall(SYS_capset, &header_, saved_);
    }
    AsAnOrdinaryUser(const AsAnOrdinaryUser&) = delete;
    AsAnOrdinaryUser& operator=(const AsAnOrdinaryUser&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool changed_ = false;
};

}  // namespace wendril::test
