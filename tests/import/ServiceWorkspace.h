#pragma once

// A workspace with scripted ports on a fresh sample sandbox and the sandbox service in the
// test's own process (InProcessService.h), logged in: the set-up of the tests of runs that
// go through the service.
#include "import/InProcessService.h"
#include "service/ServiceConnection.h"
#include "shell/AppPaths.h"
#include "support/SandboxDatabase.h"
#include "support/ScriptedPorts.h"
#include "support/TempFolder.h"
#include "workspace/Workspace.h"

#include <gtest/gtest.h>
#include <memory>

struct ServiceWorkspace : ::testing::Test {
    TempFolder dir;
    ScriptedPorts ports;
    SandboxDatabase sandbox{SandboxDriver::Sqlite};
    Faults faults;
    std::unique_ptr<SandboxService> service;
    Workspace ws;

    // The service takes `login` and `password`; `recordFile`, when given, gets its requests.
    void openWithService(const QString& login, const QString& password,
                         const QString& recordFile = {}) {
        using namespace Qt::Literals::StringLiterals;
        AppPaths::setExecutableDir(dir.path());
        ws.setPorts(&ports.pump, &ports.progress, &ports.dialogs, &ports.window);
        ASSERT_TRUE(ws.db.open(sandbox.connectionString()));
        ws.options.ParentGr.add(u"-- Не назначенна --"_s, u"0"_s);
        ws.options.ParentGr.current = 0;
        for (Selector* s :
             {&ws.options.DateFormat, &ws.options.key1Format, &ws.options.key2Format}) {
            s->add(u"0"_s, u"0"_s);
            s->current = 0;
        }
        SandboxServiceOptions o;
        o.databaseFile = sandbox.file();
        o.login = login;
        o.password = password;
        o.recordFile = recordFile;
        service = std::make_unique<SandboxService>(o);
        ws.service.resetChannels(transport());
        ws.service.open({u"127.0.0.1:1"_s, login, password});
    }
    // A channel's transport to the service in this process, through `faults`.
    TransportFactory transport() {
        return [this] { return std::make_unique<InProcessTransport>(*service, faults); };
    }
    void TearDown() override { AppPaths::setExecutableDir({}); }
};
