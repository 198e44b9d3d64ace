// Placeholder of the File_Manager process singleton; its own work replaces it.
#pragma once

class File_Manager {
 public:
  File_Manager() = default;
};

File_Manager* GetFileManager();
