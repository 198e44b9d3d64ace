// Hand-over of the parsed records to the tables that own them.
#include "stage/stg_loader.h"

void STG_Loader::ApplyTo() {}
