// The action kinds for a native checker: the engine's actions work through
// Windows, so a checker built for the build machine knows their names only
// and leaves out the check that runs each action's own parse.
#include "actions/ActionCreators.h"

const BuiltinKind kBuiltinKinds[14] = {
    {"KillProcess", nullptr},    {"StartProcess", nullptr},
    {"File", nullptr},           {"DelFile", nullptr},
    {"DelDir", nullptr},         {"CreateShortcut", nullptr},
    {"AddRegister", nullptr},    {"RunRegFile", nullptr},
    {"DelRegister", nullptr},    {"AddTrustedSite", nullptr},
    {"DelTrustedSite", nullptr}, {"RegCertFile", nullptr},
    {"UnRegCert", nullptr},      {"SetAppTaskScheduler", nullptr},
};
