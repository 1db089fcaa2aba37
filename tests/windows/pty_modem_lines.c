/* Loaded into wine by com_port_wait.sh: a pseudo-terminal answers TIOCMGET with carrier, DSR and
 * CTS up, as a UART with a caller on it does. Wine waits for a COM port's events only while it
 * can read the port's modem lines, which a pseudo-terminal has not. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdarg.h>
#include <sys/ioctl.h>

int ioctl(int fd, unsigned long request, ...) {
  static int (*real)(int, unsigned long, ...);
  if (!real) real = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
  va_list args;
  va_start(args, request);
  void* argument = va_arg(args, void*);
  va_end(args);
  int result = real(fd, request, argument);
  if (result != 0 && request == TIOCMGET && argument) {
    *(int*)argument = TIOCM_CAR | TIOCM_DSR | TIOCM_CTS;
    return 0;
  }
  return result;
}
