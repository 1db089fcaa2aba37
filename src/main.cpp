// The door's entry point: everything happens in the run.
#include "session/run.h"

int main(int argc, char** argv) {
  kx::StartDoor(argc, argv);
}
