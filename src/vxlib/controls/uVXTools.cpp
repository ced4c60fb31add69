/*
 * Returns the one tool table, built on first call and shared afterwards.
 */
#include "uVXTools.h"

TVXTools& VXTools()
{
    static TVXTools tools;
    return tools;
}
