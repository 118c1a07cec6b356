#pragma once
// The wrapper application's part in the configuration: the names and places of the application and
// user configuration files, loading both stores at start-up and saving the user store at exit.
//
// Files, with the configuration name "config":
//   application file   <program folder>/config/config.cfg.xml
//   local user file    <program folder>/config/config_user.cfg.xml (read when the user file is missing)
//   user file          <product folder, else program folder>/config/config_user.cfg.xml
// Each path is worked out on its first use and kept, so the name and the path postfix
// (set_path_postfix) must be set before. Writes aimed at the program folder land in the platform's
// per-user overlay.
#include <string>

namespace velko::fenwix {

class AppConfig {
public:
    AppConfig() = default;
    AppConfig(const AppConfig&) = delete;
    AppConfig& operator=(const AppConfig&) = delete;

    void set_config_name(const std::string& name);
    const std::string& config_name() const { return m_config_name; }

    // "_velko.cfg.xml" (no folder) for both when the program's path is unknown.
    const std::string& app_config_path();
    const std::string& local_user_config_path();
    // The name falls back to the program's base name, then "config", when empty.
    const std::string& user_config_path();

    // Loads the application store, saving it back when a registered value was missing; loads the
    // user store (from the user file, else the local user file) and saves it to the user file.
    // A value text that does not convert raises its domain error.
    void load_configuration();
    // Saves the user store to the user file as it stands; false when it could not be written.
    bool save_user_configuration();

private:
    std::string m_config_name = "config";
    std::string m_app_config_path;
    std::string m_local_user_config_path;
    std::string m_user_config_path;
};

} // namespace velko::fenwix
