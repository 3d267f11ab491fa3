#include "Source/UI/App/ProgramEntry.h"

int main(int argc, char** argv) {
    return Corvane::RunProgram(argc, argv);
}
