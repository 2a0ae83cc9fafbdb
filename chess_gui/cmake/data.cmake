# The GUI core's storage libraries, and the shipped data files staged into the
# resource tree beside the executables.
find_package(SQLiteCpp REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
target_link_libraries(gui_core PUBLIC SQLiteCpp nlohmann_json::nlohmann_json)
