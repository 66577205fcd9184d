#include "SDLTestSupport.h"

#include <dlfcn.h>
#include <link.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

namespace tarnello::test {

std::string SystemSDLLibrary()
{
    static const std::string file = [] {
        // Asked of the linker without loading it into this process: the
        // library lives in one of its search folders.
        for (const char* dir : {"/usr/lib/x86_64-linux-gnu", "/usr/lib64", "/usr/lib", "/usr/local/lib",
                                "/lib/x86_64-linux-gnu"}) {
            const std::string candidate = std::string(dir) + "/libSDL-1.2.so.0";
            std::error_code ec;
            if (std::filesystem::exists(candidate, ec))
                return std::filesystem::canonical(candidate, ec).string();
        }
        return std::string();
    }();
    return file;
}

bool CopySDLLibrary(const std::string& AFolder, const std::string& AName)
{
    const std::string from = SystemSDLLibrary();
    if (from.empty())
        return false;
    std::error_code ec;
    std::filesystem::copy_file(from, AFolder + "/" + AName, std::filesystem::copy_options::overwrite_existing, ec);
    return !ec;
}

}  // namespace tarnello::test
