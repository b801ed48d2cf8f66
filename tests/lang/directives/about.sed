# The version number changes from release to release.
s/TAVRO( version)? [0-9]+\.[0-9]+\.[0-9]+/TAVRO\1 N.N.N/
