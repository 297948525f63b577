#pragma once

#include <QtGlobal>
#include <gtest/gtest.h>
#ifndef Q_OS_WIN
#include <unistd.h>
#endif

// Permission checks as a user without rights to the folder: the tests may run as root,
// who passes every check; the effective user is dropped to "nobody" for the scope. POSIX
// permissions only: on Windows folder rights are access control lists.
struct AsOrdinaryUser {
#ifndef Q_OS_WIN
    AsOrdinaryUser() {
        if (::geteuid() == 0)
            dropped = ::setegid(65534) == 0 && ::seteuid(65534) == 0;
    }
    ~AsOrdinaryUser() {
        if (dropped) {
            EXPECT_EQ(::seteuid(0), 0);
            EXPECT_EQ(::setegid(0), 0);
        }
    }
#endif
    bool dropped = false;
};
