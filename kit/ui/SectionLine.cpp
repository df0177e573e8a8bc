/*
 * Holds the one section line, built on first use.
 */
#include "kit/ui/SectionLine.h"

namespace kit {

planview::SectionLine& GetSectionLine()
{
    static planview::SectionLine line;
    return line;
}

}  // namespace kit
