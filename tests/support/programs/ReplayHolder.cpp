// Holds a database file as a program replaying its write-ahead log after a
// crash does, for a while: the log's index shows no valid header, and the
// locks a replay takes (the write, checkpoint and recovery locks, with the
// shared lock every user of the index keeps) are held. Says "replaying" on
// standard output, waits, then exits, which lets them go.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

bool lockBytes(int descriptor, short type, off_t start, off_t length)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    return ::fcntl(descriptor, F_SETLK, &lock) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "Usage: wendril-test-replay-holder <db-path> <milliseconds>\n");
        return 1;
    }
    const std::string index = std::string(argv[1]) + "-shm";
    const int descriptor = ::open(index.c_str(), O_RDWR | O_CREAT, 0644);
    if (descriptor < 0)
        return 2;
    // The index's header, as it is while a replay rebuilds it.
    const char zeros[136] = {};
    if (::pwrite(descriptor, zeros, sizeof zeros, 0) != ssize_t(sizeof zeros) || ::ftruncate(descriptor, 32768) != 0)
        return 3;
    // SQLite's locks on the index: byte 128 is held by every user, 120 to
    // 122 are the write, checkpoint and recovery locks.
    if (!lockBytes(descriptor, F_RDLCK, 128, 1) || !lockBytes(descriptor, F_WRLCK, 120, 3))
        return 4;
    std::printf("replaying\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
    return 0;
}
