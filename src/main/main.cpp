// The program's entry point. While the game's window and screens are not built, the program starts
// what stands (logging, folders, configuration), says what it cannot do yet and ends.
#include <exception>
#include <iostream>
#include <string>

#include "base/Error.h"
#include "base/Log.h"
#include "fenwix/AppConfig.h"
#include "platform/Folders.h"

namespace {

velko::Logger s_log_info("Seekscape", velko::Logger::info_flag);

int run()
{
    s_log_info << "Seekscape starting" << std::endl;
    s_log_info << "Program folder: " << platform::program_folder() << std::endl;
    s_log_info << "Working folder: " << platform::current_folder() << std::endl;
    s_log_info << "Log: " << platform::overlay_folder_for(velko::log_file_name()) << "/"
               << velko::log_file_name() << std::endl;

    // Until the wrapper application is built, the program loads and saves the configuration itself,
    // as the application will at its start and its end.
    velko::fenwix::AppConfig config;
    config.load_configuration();
    s_log_info << "Application configuration: " << config.app_config_path() << std::endl;
    s_log_info << "User configuration: " << config.user_config_path() << std::endl;

    s_log_info << "No game window yet: this build holds the platform layer, the core library and the "
                  "framework's lower parts"
               << std::endl;
    std::cout << "Seekscape cannot open its game window yet: this build holds the platform layer, the\n"
                 "core library (logs, files, streams, XML, configuration, properties, crash handler) and\n"
                 "the framework's archive layer and in-memory images and drawing.\n"
                 "It has read its configuration and written it back. Its log is in "
              << platform::overlay_folder_for(velko::log_file_name()) << "/" << velko::log_file_name()
              << "\n";

    config.save_user_configuration();
    return 0;
}

} // namespace

int main()
{
    try {
        return run();
    } catch (const std::exception& failure) {
        velko::report_error(failure, 0, nullptr, nullptr);
        return -1;
    }
}
