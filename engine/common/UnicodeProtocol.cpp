#include "engine/common/UnicodeProtocol.h"

#include <cstring>

#include "engine/bindings/AVFormatStubs.h"

TPathFileName URLToFileName(const std::string& AURL) {
    std::string s = AURL;
    auto colon = s.find(':');
    if (colon != std::string::npos) s.erase(0, colon + 1);
    colon = s.find(':');
    if (colon != std::string::npos) s.erase(0, colon + 1);
    return s;
}

std::string FileNameToUTF8(const TPathFileName& AFileName) {
    static const std::string kPrefix = "unicode:";
    if (AFileName.compare(0, kPrefix.size(), kPrefix) == 0) {
        // "unicode:file:/x" and "unicode:/x" both name /x.
        std::string rest = AFileName.substr(kPrefix.size());
        if (rest.compare(0, 5, "file:") == 0) rest.erase(0, 5);
        return rest;
    }
    return AFileName;
}

TPathFileName UTF8ToFileName(const char* AText) { return AText ? std::string(AText) : std::string(); }

bool OpensThroughProtocol(const std::string& AName)
{
    // The library's own answer: the protocol it would open the name with,
    // none for a name whose prefix names no protocol of its own (which it
    // cannot open, and which is a file to everyone else).
    if (AName.find(':') == std::string::npos || !ff::avio_find_protocol_name)
        return false;
    const char* protocol = ff::avio_find_protocol_name(AName.c_str());
    return protocol && std::strcmp(protocol, "file") != 0;
}

std::string FilePathOfName(const std::string& AName)
{
    if (OpensThroughProtocol(AName))
        return std::string();
    return AName.compare(0, 5, "file:") == 0 ? AName.substr(5) : AName;
}
