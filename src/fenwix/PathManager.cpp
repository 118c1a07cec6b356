#include "fenwix/PathManager.h"

#include <ostream>

#include "base/Log.h"
#include "base/Paths.h"

namespace velko::fenwix {

namespace {

Logger s_log_info("FenwixWrapper.PathManager", Logger::info_flag);

struct Paths {
    std::string postfix;
    bool worked_out = false;
    std::string process;
    std::string user;
    std::string product;
};

Paths& paths()
{
    static Paths p;
    return p;
}

} // namespace

void init_paths()
{
    Paths& p = paths();
    if (p.worked_out)
        return;
    p.worked_out = true;

    PathBuffer module;
    module_path(module);
    // The folder with its trailing separator: everything from the file name on goes.
    const auto cut = module.find_last_of("\\/");
    p.process = cut == std::string::npos ? std::string() : module.substr(0, cut + 1);

    PathBuffer data;
    special_folder(SpecialFolder::app_data, data);
    p.user = data + "/";

    p.product.clear();
    // Without an application-data folder there is no product folder: files go to the program's folder
    // (the platform's per-user overlay) rather than to a folder at the root.
    if (!p.postfix.empty() && !data.empty()) {
        p.product = p.user + p.postfix;
        if (p.product.back() != '/')
            p.product += '/';
        create_path_folders(p.product.c_str());
    }

    s_log_info << "Postfix: " << p.postfix << std::endl;
    s_log_info << "Process path: " << p.process << std::endl;
    s_log_info << "System's user path: " << p.user << std::endl;
    s_log_info << "System's product path: " << p.product << std::endl;
}

void set_path_postfix(const std::string& postfix)
{
    paths().postfix = postfix;
    init_paths();
}

std::string product_file_path(const std::string& relative_path)
{
    init_paths();
    const Paths& p = paths();
    return (p.product.empty() ? p.process : p.product) + relative_path;
}

const std::string& path_postfix() { return paths().postfix; }
const std::string& process_path() { return paths().process; }
const std::string& user_path() { return paths().user; }
const std::string& product_path() { return paths().product; }

namespace detail {
void reset_paths_for_tests() { paths() = Paths(); }
} // namespace detail

} // namespace velko::fenwix
