// ferrow: prepares Tavrin song exports for Ableton Live and the Tavrin Sampler.
#include "cli/cli.hpp"

int main(int argc, char** argv)
{
    return ferrow::cli::run(argc, argv);
}
