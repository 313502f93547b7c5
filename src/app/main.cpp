#include "app/MainRoutine.h"

int main(int argc, char** argv) { return quillora::RunMainRoutine(argc, argv); }
