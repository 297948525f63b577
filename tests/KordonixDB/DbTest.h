/*
 * Gives the database tests a common base: a fixture that builds a sandbox for the driver under
 * test, a macro that runs a suite once per driver, and the sample ids to compare with.
 */
#pragma once

#include "support/SandboxDatabase.h"

#include <gtest/gtest.h>
#include <memory>

// A fresh sample sandbox per test, once through QSQLITE and once through QODBC.
class DbTest : public ::testing::TestWithParam<SandboxDriver> {
protected:
    // Runs before each test body, so a test may drop tables or close the connection without
    // affecting the next one.
    void SetUp() override { sandbox = std::make_unique<SandboxDatabase>(GetParam()); }
    // The reference is valid as long as the sandbox lives, which is until the fixture is
    // destroyed.
    KordonixDB::Connection& db() { return sandbox->connection(); }
    std::unique_ptr<SandboxDatabase> sandbox;
};

// Use once per suite, on a class derived from DbTest. The lambda puts the driver's name into the
// test name, so a failure shows which driver it came from.
#define KX_BOTH_DRIVERS(Suite)                                                                     \
    INSTANTIATE_TEST_SUITE_P(Drivers, Suite,                                                       \
                             ::testing::Values(SandboxDriver::Sqlite, SandboxDriver::Odbc),        \
                             [](const auto& info) { return std::string(driverName(info.param)); })

// Sample ids of the sandbox.
inline const QString kRootOffice = QStringLiteral("{10000000-0000-0000-0000-000000000001}");
inline const QString kRootBranch = QStringLiteral("{10000000-0000-0000-0000-000000000002}");
// Accounts and personnel lie below the office, payroll below accounts, and the store below the
// branch.
inline const QString kAccounts = QStringLiteral("{10000000-0000-0000-0000-000000000011}");
inline const QString kClerk = QStringLiteral("{40000000-0000-0000-0000-000000000001}");
inline const QString kPayroll = QStringLiteral("{10000000-0000-0000-0000-000000000111}");
inline const QString kPersonnel = QStringLiteral("{10000000-0000-0000-0000-000000000012}");
inline const QString kStore = QStringLiteral("{10000000-0000-0000-0000-000000000021}");
