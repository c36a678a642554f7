#include "shell/application.h"

int main(int argc, char *argv[])
{
    return lumisnap::runApplication(argc, argv);
}
