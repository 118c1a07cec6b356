/*
 * Works out the configuration file paths and loads and saves the application and user
 * configuration stores. Each path is built from the configuration name on its first request and
 * then cached, so a later set_config_name does not move it. load_configuration reads the
 * application store and writes it back only when values were added, then reads the user store from
 * the user file, else the local copy, and always saves it to the user file.
 */
#include "fenwix/AppConfig.h"

#include <ostream>

#include "base/ConfigStore.h"
#include "base/Log.h"
#include "base/Paths.h"
#include "fenwix/PathManager.h"

namespace velko::fenwix {

namespace {

// The program file's folder with its trailing separator; empty when the program's path is unknown.
std::string program_folder()
{
    PathBuffer module;
    if (module_path(module) == 0)
        return {};
    // Both separators are searched, so either slash style ends the folder part.
    const auto cut = module.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : module.substr(0, cut + 1);
}

std::string program_base_name()
{
    PathBuffer module;
    module_path(module);
    return std::string(split_path(module).name);
}

std::string local_config_path(const std::string& file_name)
{
    const std::string folder = program_folder();
    // Without a program folder, every local path collapses to this one bare file name.
    if (folder.empty())
        return "_velko.cfg.xml";
    return folder + "config/" + file_name;
}

} // namespace

void AppConfig::set_config_name(const std::string& name)
{
    if (&name != &m_config_name)
        m_config_name = name;
}

const std::string& AppConfig::app_config_path()
{
    // An empty cache means the path has not yet been built from the current name.
    if (m_app_config_path.empty())
        m_app_config_path = local_config_path(m_config_name + ".cfg.xml");
    return m_app_config_path;
}

const std::string& AppConfig::local_user_config_path()
{
    if (m_local_user_config_path.empty())
        m_local_user_config_path = local_config_path(m_config_name + "_user.cfg.xml");
    return m_local_user_config_path;
}

const std::string& AppConfig::user_config_path()
{
    if (m_user_config_path.empty()) {
        std::string name = m_config_name;
        // Falls back from an empty configuration name to the program's base name, then to
        // "config".
        if (name.empty())
            name = program_base_name();
        if (name.empty())
            name = "config";
        m_user_config_path = product_file_path("config/" + name + "_user.cfg.xml");
    }
    return m_user_config_path;
}

void AppConfig::load_configuration()
{
    ConfigStore& app = app_config();
    const std::string& app_path = app_config_path();
    if (!app.load(app_path))
        info_log() << "Cannot load application configuration file" << std::endl;
    // Written only when a registered key was missing, so a complete file is left as it is.
    if (app.load_values()) {
        create_path_folders(app_path.c_str());
        app.save(app_path);
    }

    ConfigStore& user = user_config();
    const std::string& user_path = user_config_path();
    // The local user file is read only when the user file failed to load.
    if (!user.load(user_path) && !user.load(local_user_config_path()))
        info_log() << "Cannot load user configuration file" << std::endl;
    user.load_values();
    // The user file is saved even when neither file loaded, so the folders must exist first.
    create_path_folders(user_path.c_str());
    user.save(user_path);
}

bool AppConfig::save_user_configuration()
{
    return user_config().save(user_config_path());
}

} // namespace velko::fenwix
