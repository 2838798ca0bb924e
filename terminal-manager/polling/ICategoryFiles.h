#pragma once

// The host's category files as the menu-data download reads them: the file of one
// category loaded and counted, then its lines one by one. The relay implements it
// (IHostFiles); the download's tests fake it.

#include <string>

namespace tavrin {

class ICategoryFiles {
public:
    virtual ~ICategoryFiles() = default;
    // Loads the category file of index 2..11; its number of lines, or 0.
    virtual int CountCategoryRecords(int index) = 0;
    // Line lineNumber (from 1) of what CountCategoryRecords loaded; line unchanged
    // when there is none.
    virtual void GetListLine(int lineNumber, std::string& line) = 0;
};

} // namespace tavrin
