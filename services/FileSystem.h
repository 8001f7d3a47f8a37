#pragma once
#include "app/ProductVersion.h"
#include <cstdint>
#include <string>

// File and directory services over wide paths. Busy targets never stop a run:
// what cannot be replaced or removed now is handed to delete-at-restart.

bool IsDirectory(const wchar_t* path);
uint32_t ReadFileVersion(const wchar_t* path, ProductVersion* out);
uint32_t CreateDirectoryPath(const wchar_t* path);
std::wstring NormalizeDirPath(const wchar_t* path);
uint32_t CopyFileReplacing(const wchar_t* source, const wchar_t* target, int compareVersions);
uint32_t CopyDirectoryTree(const wchar_t* source, const wchar_t* target);
uint32_t DeleteFileOrSchedule(const wchar_t* file);
uint32_t DeleteDirectoryTree(const wchar_t* directory);
