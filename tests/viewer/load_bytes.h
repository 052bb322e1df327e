// Loading a picture straight from bytes, as a new file starts: the tests of
// the loader and of the display share it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "services/services.h"
#include "viewer/PAKSHOW.h"

inline void load_bytes(const std::string& data)
{
    viewer::reset_state();
    services::FILE* f = services::open_memory(data.data(), data.size());
    ASSERT_NE(f, nullptr);
    viewer::load(f);
    services::fclose(f);
}
