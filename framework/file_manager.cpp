#include "framework/file_manager.h"

File_Manager* GetFileManager() {
  static File_Manager instance;
  return &instance;
}
