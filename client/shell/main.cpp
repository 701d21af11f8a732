/*
 * Passes the arguments on unchanged and makes ClientMain's result the exit code.
 */
#include "shell/ClientMain.h"

int main(int argc, char** argv) {
    return client::ClientMain(argc, argv);
}
