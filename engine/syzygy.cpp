#include "syzygy.h"

#include <cstdio>

#include "platform_files.h"
#include "tb_registry.h"

int tb_limit = 0;

namespace {

bool ends_with(const std::string& s, const char* suffix) {
    const std::string tail(suffix);
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Looks for a file of kind `suffix` whose partner (last letter `partner_letter`) is missing.
bool find_unpaired(const std::string& folder, const std::vector<std::string>& names, const char* suffix,
                   char partner_letter, std::string& unpaired) {
    for (const std::string& name : names) {
        if (!ends_with(name, suffix) || name.size() < 6) continue;
        if (platform::path_kind(folder + "/" + name) == platform::PathKind::Directory) continue;
        std::string partner = name;
        partner.back() = partner_letter;
        const platform::PathKind kind = platform::path_kind(folder + "/" + partner);
        if (kind == platform::PathKind::Missing || kind == platform::PathKind::Directory) {
            unpaired = name + " (missing " + partner + ")";
            if (unpaired.size() > 511) unpaired.resize(511);
            return true;
        }
    }
    return false;
}

}  // namespace

bool syzygy_check_pairs(const std::string& folder, std::string& unpaired) {
    const std::vector<std::string> names = platform::list_directory(folder);
    return !find_unpaired(folder, names, ".rtbw", 'z', unpaired) &&
           !find_unpaired(folder, names, ".rtbz", 'w', unpaired);
}

void uci_set_syzygy_path(const std::string& value) {
    if (value.empty() || value.compare(0, 7, "<empty>") == 0) return;
    std::string unpaired;
    if (!syzygy_check_pairs(value, unpaired)) {
        std::printf("info string Syzygy disabled: unpaired tablebase file %s in %s\n", unpaired.c_str(),
                    value.c_str());
        std::fflush(stdout);
        tb_limit = 0;
        return;
    }
    syzygy_init(value);
    tb_limit = tb_largest;
}
