#pragma once

// Trees of small image files for the task benchmarks, made in a temporary folder and removed with it.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace bench {

class ImageTree {
 public:
  // files image files named like GIFs, spread over folders of filesPerFolder, each holding content.
  ImageTree(int files, int filesPerFolder, const std::string& content) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zorv-bench-task-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    for (int i = 0; i < files; ++i) {
      const std::string folder = root_ + "/images/f" + std::to_string(i / filesPerFolder);
      if (i % filesPerFolder == 0) std::filesystem::create_directories(folder);
      std::ofstream(folder + "/image" + std::to_string(i) + ".gif", std::ios::binary) << content;
    }
  }
  ~ImageTree() { std::filesystem::remove_all(root_); }
  ImageTree(const ImageTree&) = delete;
  ImageTree& operator=(const ImageTree&) = delete;

  const std::string& Root() const { return root_; }
  std::string Images() const { return root_ + "/images"; }

 private:
  std::string root_;
};

}  // namespace bench
