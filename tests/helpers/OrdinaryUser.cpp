#include "helpers/OrdinaryUser.h"

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr uid_t nobody = 65534;

bool isRoot() { return ::geteuid() == 0; }

uid_t currentFileSystemUser()
{
    // setfsuid with an invalid id changes nothing and tells the current one
    return static_cast<uid_t> (::setfsuid (static_cast<uid_t> (-1)));
}
} // namespace

OrdinaryUser::OrdinaryUser()
{
    if (! isRoot())
    {
        active = true;
        return;
    }

    ::setfsgid (nobody);
    ::setfsuid (nobody);
    dropped = true;
    active = currentFileSystemUser() == nobody;
}

OrdinaryUser::~OrdinaryUser()
{
    if (dropped)
    {
        ::setfsuid (0);
        ::setfsgid (0);
    }
}

void OrdinaryUser::handOver (const juce::File& file)
{
    if (! isRoot())
        return;

    if (::lchown (file.getFullPathName().toRawUTF8(), nobody, nobody) != 0)
        return;

    const auto temporary = juce::File::getSpecialLocation (juce::File::tempDirectory);

    for (auto folder = file.getParentDirectory(); folder.isAChildOf (temporary); folder = folder.getParentDirectory())
    {
        struct stat info;

        if (::stat (folder.getFullPathName().toRawUTF8(), &info) == 0 && (info.st_mode & S_IXOTH) == 0)
            ::chmod (folder.getFullPathName().toRawUTF8(), (info.st_mode & 07777) | S_IXOTH);
    }
}
