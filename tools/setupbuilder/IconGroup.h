#pragma once
#include "tools/setupbuilder/ResourceTree.h"

#include <string>

// Puts the images of an .ico file in place of the program's icon group (the
// first one, which Explorer shows): RT_ICON resources under free ids and an
// RT_GROUP_ICON of the old group's name and language. Icons only the old
// group used go. False with `error` set for bytes that are no icon file.
bool replaceIconGroup(ResourceTree& resources, const ResourceBytes& icoFile, std::string* error);
