// The program: Application Generator v1.0.
#include "app/driver.h"

int main() {
    RunApplicationGenerator();
}
