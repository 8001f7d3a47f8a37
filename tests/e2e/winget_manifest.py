#!/usr/bin/env python3
"""Checks a multi-file winget manifest against the schema's rules.

winget validate cannot run here, so the rules of the manifest schema 1.9.0
(https://github.com/microsoft/winget-cli/tree/master/schemas/JSONSchema/v1.9.0,
the fields each manifest type requires, their types, patterns, lengths and
enumerations) are written down below for the fields a setup of this engine
uses. Usage: winget_manifest.py <folder> <setup.exe> <expected values as
key=value ...>. Prints every fault; exit 1 when there is one.
"""
import hashlib
import os
import re
import sys

import yaml

IDENTIFIER = r'^[^\.\s\\/:\*\?"<>\|\x01-\x1f]{1,32}(\.[^\.\s\\/:\*\?"<>\|\x01-\x1f]{1,32}){1,7}$'
VERSION = r'^[^\\/:\*\?"<>\|\x01-\x1f]+$'
LOCALE = r'^([a-zA-Z]{2,3}|[iI]-[a-zA-Z]+|[xX]-[a-zA-Z]{1,8})(-[a-zA-Z]{1,8})*$'
MANIFEST_VERSION = r'^(0|[1-9][0-9]{0,3}|[1-5][0-9]{4}|6[0-4][0-9]{3}|65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5])' \
                   r'(\.(0|[1-9][0-9]{0,3}|[1-5][0-9]{4}|6[0-4][0-9]{3}|65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5])){2}$'
RETURN_RESPONSES = ['packageInUse', 'packageInUseByApplication', 'installInProgress', 'fileInUse',
                    'missingDependency', 'diskFull', 'insufficientMemory', 'invalidParameter', 'noNetwork',
                    'contactSupport', 'rebootRequiredToFinish', 'rebootRequiredForInstall', 'rebootInitiated',
                    'cancelledByUser', 'alreadyInstalled', 'downgrade', 'blockedByPolicy', 'systemNotSupported',
                    'custom']
SWITCH = ('string', 1, 512)

# field: (type, minimum length or None, maximum length or None[, pattern or enumeration])
COMMON = {
    'PackageIdentifier': ('string', 1, 128, IDENTIFIER),
    'PackageVersion': ('string', 1, 128, VERSION),
    'ManifestVersion': ('string', 5, 20, MANIFEST_VERSION),
}
MANIFESTS = {
    'version': {
        'required': ['PackageIdentifier', 'PackageVersion', 'DefaultLocale', 'ManifestType', 'ManifestVersion'],
        'fields': {**COMMON, 'DefaultLocale': ('string', 1, 20, LOCALE)},
    },
    'defaultLocale': {
        'required': ['PackageIdentifier', 'PackageVersion', 'PackageLocale', 'Publisher', 'PackageName', 'License',
                     'ShortDescription', 'ManifestType', 'ManifestVersion'],
        'fields': {**COMMON, 'PackageLocale': ('string', 1, 20, LOCALE), 'Publisher': ('string', 2, 256),
                   'PackageName': ('string', 2, 256), 'License': ('string', 3, 512),
                   'Copyright': ('string', 3, 512), 'ShortDescription': ('string', 3, 256)},
    },
    'installer': {
        'required': ['PackageIdentifier', 'PackageVersion', 'Installers', 'ManifestType', 'ManifestVersion'],
        'fields': {**COMMON,
                   'InstallerType': ('string', None, None, ['msix', 'msi', 'appx', 'exe', 'zip', 'inno', 'nullsoft',
                                                            'wix', 'burn', 'pwa', 'portable']),
                   'Scope': ('string', None, None, ['user', 'machine']),
                   'InstallModes': ('list', ['interactive', 'silent', 'silentWithProgress']),
                   'InstallerSwitches': ('object', {'Silent': SWITCH, 'SilentWithProgress': SWITCH,
                                                    'Interactive': SWITCH, 'InstallLocation': SWITCH,
                                                    'Log': SWITCH, 'Upgrade': SWITCH, 'Custom': ('string', 1, 2048),
                                                    'Repair': SWITCH}),
                   'ExpectedReturnCodes': ('objects', ['InstallerReturnCode', 'ReturnResponse'],
                                           {'InstallerReturnCode': ('integer',),
                                            'ReturnResponse': ('string', None, None, RETURN_RESPONSES),
                                            'ReturnResponseUrl': ('string', 10, 2048)}),
                   'UpgradeBehavior': ('string', None, None, ['install', 'uninstallPrevious', 'deny']),
                   'ProductCode': ('string', 1, 255),
                   'AppsAndFeaturesEntries': ('objects', [],
                                              {'DisplayName': ('string', 1, 256), 'Publisher': ('string', 1, 256),
                                               'DisplayVersion': ('string', 1, 128),
                                               'ProductCode': ('string', 1, 255), 'UpgradeCode': ('string', 1, 255)}),
                   'Installers': ('objects', ['Architecture', 'InstallerUrl', 'InstallerSha256'],
                                  {'Architecture': ('string', None, None, ['x86', 'x64', 'arm', 'arm64', 'neutral']),
                                   'InstallerUrl': ('string', None, 2048, r'^([Hh][Tt][Tt][Pp][Ss]?)://.+$'),
                                   'InstallerSha256': ('string', None, None, r'^[A-Fa-f0-9]{64}$')})},
    },
}

faults = []


def check_value(where, value, rule):
    kind = rule[0]
    if kind == 'string':
        if not isinstance(value, str):
            faults.append(f'{where}: {value!r} is not a string')
            return
        low, high = (rule[1], rule[2]) if len(rule) > 2 else (None, None)
        if low is not None and len(value) < low or high is not None and len(value) > high:
            faults.append(f'{where}: {value!r} is not {low}..{high} characters long')
        if len(rule) > 3:
            if isinstance(rule[3], list) and value not in rule[3]:
                faults.append(f'{where}: {value!r} is none of {rule[3]}')
            if isinstance(rule[3], str) and not re.match(rule[3], value):
                faults.append(f'{where}: {value!r} does not match {rule[3]}')
    elif kind == 'integer':
        if not isinstance(value, int) or isinstance(value, bool) or value == 0:
            faults.append(f'{where}: {value!r} is not a non-zero integer')
    elif kind == 'list':
        if not isinstance(value, list) or any(v not in rule[1] for v in value):
            faults.append(f'{where}: {value!r} is not a list of {rule[1]}')
    elif kind == 'object':
        if not isinstance(value, dict):
            faults.append(f'{where}: {value!r} is not a mapping')
            return
        for key, item in value.items():
            if key not in rule[1]:
                faults.append(f'{where}.{key}: not a field of the schema')
            else:
                check_value(f'{where}.{key}', item, rule[1][key])
    elif kind == 'objects':
        if not isinstance(value, list) or not value:
            faults.append(f'{where}: {value!r} is not a non-empty list')
            return
        for i, item in enumerate(value):
            for key in rule[1]:
                if key not in item:
                    faults.append(f'{where}[{i}]: {key} is missing')
            check_value(f'{where}[{i}]', item, ('object', rule[2]))


def main():
    folder, setup = sys.argv[1], sys.argv[2]
    expected = dict(arg.split('=', 1) for arg in sys.argv[3:])
    files = sorted(os.listdir(folder))
    documents = {}
    for name in files:
        with open(os.path.join(folder, name), encoding='utf-8') as stream:
            document = yaml.safe_load(stream)
        documents[document.get('ManifestType')] = (name, document)
    if sorted(documents) != ['defaultLocale', 'installer', 'version'] or len(files) != 3:
        faults.append(f'the folder holds {files}, not one manifest of each type')
    for type_name, rules in MANIFESTS.items():
        if type_name not in documents:
            continue
        name, document = documents[type_name]
        identifier = document.get('PackageIdentifier', '')
        suffix = {'version': '', 'installer': '.installer',
                  'defaultLocale': '.locale.' + str(document.get('PackageLocale'))}[type_name]
        if name != f'{identifier}{suffix}.yaml':
            faults.append(f'{name}: the file of a {type_name} manifest is called {identifier}{suffix}.yaml')
        for key in rules['required']:
            if key not in document:
                faults.append(f'{name}: {key} is missing')
        for key, value in document.items():
            if key == 'ManifestType':
                continue
            if key not in rules['fields']:
                faults.append(f'{name}: {key} is not a field this check knows')
                continue
            check_value(f'{name}: {key}', value, rules['fields'][key])
        for key in ('PackageIdentifier', 'PackageVersion', 'ManifestVersion'):
            if document.get(key) != documents['version'][1].get(key):
                faults.append(f'{name}: {key} differs from the version manifest')
    installer = documents.get('installer', ('', {}))[1]
    entry = (installer.get('Installers') or [{}])[0]
    with open(setup, 'rb') as stream:
        digest = hashlib.sha256(stream.read()).hexdigest()
    if str(entry.get('InstallerSha256', '')).lower() != digest:
        faults.append(f'InstallerSha256 {entry.get("InstallerSha256")} is not the setup\'s {digest}')
    actual = {
        'InstallerType': installer.get('InstallerType'), 'Scope': installer.get('Scope'),
        'Architecture': entry.get('Architecture'), 'InstallerUrl': entry.get('InstallerUrl'),
        'ProductCode': installer.get('ProductCode'),
        'DisplayVersion': (installer.get('AppsAndFeaturesEntries') or [{}])[0].get('DisplayVersion'),
        'ReturnCodes': ' '.join(f'{r.get("InstallerReturnCode")}:{r.get("ReturnResponse")}'
                                for r in installer.get('ExpectedReturnCodes') or []),
    }
    for key, value in (installer.get('InstallerSwitches') or {}).items():
        actual['Switch.' + key] = value
    for key, value in expected.items():
        if str(actual.get(key)) != value:
            faults.append(f'{key} is {actual.get(key)!r}, not {value!r}')
    for fault in faults:
        print('FAIL: ' + fault)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
