#include "stage/act_base.h"

bool ActRegistry::CreateActClasses() {
  DeleteActClasses(m_List);
  return true;
}
