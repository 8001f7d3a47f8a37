/*
 * Pairs each built-in element name with its creator and hands the table to setDefaultActionKinds,
 * so every default ActionFactory registers these fourteen kinds in this order.
 */
#include "actions/ActionCreators.h"

const BuiltinKind kBuiltinKinds[14] = {
    {"KillProcess", createKillProcessAction},
    {"StartProcess", createStartProcessAction},
    {"File", createFileAction},
    {"DelFile", createDelFileAction},
    {"DelDir", createDelDirAction},
    {"CreateShortcut", createCreateShortcutAction},
    {"AddRegister", createAddRegisterAction},
    {"RunRegFile", createRunRegFileAction},
    {"DelRegister", createDelRegisterAction},
    {"AddTrustedSite", createAddTrustedSiteAction},
    {"DelTrustedSite", createDelTrustedSiteAction},
    {"RegCertFile", createRegCertFileAction},
    {"UnRegCert", createUnRegCertAction},
    {"SetAppTaskScheduler", createSetAppTaskSchedulerAction},
};

void registerBuiltinActionKinds()
{
    // The count comes from the array itself (14 here), so it follows the table when an entry is
    // added.
    setDefaultActionKinds(kBuiltinKinds, sizeof kBuiltinKinds / sizeof kBuiltinKinds[0]);
}
