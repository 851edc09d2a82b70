#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "outside/run_folder.h"

namespace outside {

std::vector<std::string> FolderEntryNames(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

bool MakeFolder(const std::string& folder) {
    if (mkdir(folder.c_str(), 0777) == 0) return true;
    struct stat info;
    return errno == EEXIST && stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool PathExists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

void RemoveFile(const std::string& path) {
    std::remove(path.c_str());
}

bool RunInChildProcess(const std::function<std::string()>& work, std::string* result) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    // Whatever is buffered would otherwise be written twice, once by each process.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (child == 0) {
        close(fds[0]);
        const std::string text = work();
        bool ok = true;
        for (size_t done = 0; ok && done < text.size();) {
            const ssize_t wrote = write(fds[1], text.data() + done, text.size() - done);
            if (wrote < 0 && errno == EINTR) continue;
            ok = wrote > 0;
            if (ok) done += static_cast<size_t>(wrote);
        }
        _exit(ok ? 0 : 1);
    }
    close(fds[1]);
    std::string out;
    char chunk[4096];
    for (;;) {
        const ssize_t got = read(fds[0], chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        out.append(chunk, static_cast<size_t>(got));
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    *result = std::move(out);
    return true;
}

}  // namespace outside
