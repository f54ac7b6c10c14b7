#include "viewer/traceur.h"

int main(int argc, char** argv) { return traceur_main(argc, argv); }
