#pragma once

// The start-up check of the databases: for each feature switched on, makes sure its file
// exists, giving it the default name in the program's directory when it has none. It informs
// and creates; it asks nothing and opens nothing.
void CheckDatabases();
