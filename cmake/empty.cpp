// Keeps a library folder that has no sources yet a valid target.
