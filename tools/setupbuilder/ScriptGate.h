#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

// The checker's verdict on a product's script before anything is built: 0,
// or buildcode::NoScript / buildcode::ScriptHasErrors. `report` receives the
// findings with the script's path and line numbers.
uint32_t checkProductScript(const std::filesystem::path& productFolder, std::string* report);
