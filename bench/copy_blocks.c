/* The floor a small run is measured against: a bare C program that copies
   SOURCE to TARGET in 1 MB blocks with read and write, and nothing else.
   Built static (no loader, no shared libraries), so its whole run is the
   process's start, the copy and its exit.
   usage: copy_blocks SOURCE TARGET */
#include <fcntl.h>
#include <unistd.h>

static char block[1 << 20];

int main(int argc, char **argv) {
  if (argc != 3) return 2;
  int in = open(argv[1], O_RDONLY | O_CLOEXEC);
  int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (in < 0 || out < 0) return 1;
  for (;;) {
    ssize_t got = read(in, block, sizeof block);
    if (got < 0) return 1;
    if (got == 0) break;
    for (ssize_t done = 0; done < got;) {
      ssize_t written = write(out, block + done, (size_t)(got - done));
      if (written <= 0) return 1;
      done += written;
    }
  }
  return close(out) == 0 && close(in) == 0 ? 0 : 1;
}
