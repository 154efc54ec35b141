"""The files scripts/wordpress writes for a test site: WordPress's wp-config.php and its
must-use login recorder, php-fpm's pool, nginx's and Apache's configurations, and the site's
control command. Each is a text made from the run's folder and names; nothing here touches
the disk or starts anything (wordpress.py writes them where they belong).

Placeholders are @name@; every other character is the file's own, so that the texts read as
the files do.
"""

import re

SITE_HOST = "shop.test"
WWW_HOST = "www.shop.test"

APACHE_MODULES = "/usr/lib/apache2/modules"
_APACHE_MODULE_NAMES = ("mpm_event", "authz_core", "dir", "mime", "rewrite", "proxy",
                        "proxy_fcgi", "ssl", "socache_shmcb", "headers", "alias")


def _fill(text, **values):
    return re.sub(r"@(\w+)@", lambda match: str(values[match.group(1)]), text)


_WP_CONFIG = r"""<?php
// The test site of scripts/wordpress: one run, one database, nothing outside the test network.
define('DB_NAME', '@database@');
define('DB_USER', 'wordpress');
define('DB_PASSWORD', '@db_password@');
define('DB_HOST', 'localhost:@run@/mysql/mysql.sock');
define('DB_CHARSET', 'utf8mb4');
define('DB_COLLATE', '');
define('AUTH_KEY', '@salt0@');
define('SECURE_AUTH_KEY', '@salt1@');
define('LOGGED_IN_KEY', '@salt2@');
define('NONCE_KEY', '@salt3@');
define('AUTH_SALT', '@salt4@');
define('SECURE_AUTH_SALT', '@salt5@');
define('LOGGED_IN_SALT', '@salt6@');
define('NONCE_SALT', '@salt7@');
$table_prefix = 'wp_';
define('WP_HOME', 'https://@site_host@@home@');
define('WP_SITEURL', 'https://@site_host@@home@');
define('WP_HTTP_BLOCK_EXTERNAL', true);
// The plugin's broadcaster, the test network's stand-in for ARC.
define('WP_ACCESSIBLE_HOSTS', 'arc.test');
define('DISABLE_WP_CRON', true);
define('AUTOMATIC_UPDATER_DISABLED', true);
define('WP_AUTO_UPDATE_CORE', false);
define('FS_METHOD', 'direct');
define('WP_DEBUG', true);
define('WP_DEBUG_LOG', '@run@/logs/php.log');
define('WP_DEBUG_DISPLAY', false);
if (!defined('ABSPATH')) {
    define('ABSPATH', __DIR__ . '/');
}
require_once ABSPATH . 'wp-settings.php';
"""

SALTS = 8


def wp_config(run, database, db_password, home, salts):
    """wp-config.php of a site on DATABASE whose home is https://shop.test + HOME ("" or
    "/blog"), with its debug log in the run's logs; SALTS: the eight keys and salts."""
    assert len(salts) == SALTS
    return _fill(_WP_CONFIG, run=run, database=database, db_password=db_password,
                 site_host=SITE_HOST, home=home,
                 **{f"salt{i}": salt for i, salt in enumerate(salts)})


# A must-use plugin of the main site that writes down WordPress's application-password logins
# as they happen, one JSON line each ({"event":"failed","detail":CODE,"uri":..} or
# {"event":"authenticated","detail":LOGIN,"uri":..}): what a site owner's security plugin
# would see; and at the end of each request whom WordPress took it to come from and whose
# Basic credentials PHP was handed ({"event":"user","detail":LOGIN or "","uri":..,
# "credentials":USER or ""}). While the file refuse_logins is there, it refuses right
# passwords too, as a lockout plugin does.
_LOGIN_EVENTS = r"""<?php
function quillmere_test_login_event($event, $detail, $credentials = null) {
    $line = array('event' => $event, 'detail' => $detail,
        'uri' => isset($_SERVER['REQUEST_URI']) ? $_SERVER['REQUEST_URI'] : '');
    if ($credentials !== null) {
        $line['credentials'] = $credentials;
    }
    file_put_contents('@run@/logs/login-events.log', json_encode($line, JSON_UNESCAPED_SLASHES) . "\n",
        FILE_APPEND | LOCK_EX);
}
add_action('application_password_failed_authentication', function ($error) {
    quillmere_test_login_event('failed', $error->get_error_code());
});
add_action('application_password_did_authenticate', function ($user) {
    quillmere_test_login_event('authenticated', $user->user_login);
});
// A lockout as security plugins keep one: while the file is there, a right password is
// refused too, with the file's text as the reason.
add_action('wp_authenticate_application_password_errors', function ($error) {
    if (is_file('@run@/logs/refuse-logins')) {
        $error->add('login_refused', '<strong>' . trim(file_get_contents('@run@/logs/refuse-logins')) . '</strong>');
    }
});
// Whom WordPress took the request to come from, as any plugin asking at the end would see,
// and the user of the Basic credentials the server handed PHP, as any plugin reading them
// (XML-RPC's, a Basic-login plugin's) would see.
add_action('shutdown', function () {
    quillmere_test_login_event('user', (string) wp_get_current_user()->user_login,
        isset($_SERVER['PHP_AUTH_USER']) ? (string) $_SERVER['PHP_AUTH_USER'] : '');
});
"""


def login_events_plugin(run):
    """wp-content/mu-plugins/login-events.php of the main site."""
    return _fill(_LOGIN_EVENTS, run=run)


_PHP_FPM = r"""[global]
pid = @run@/php-fpm.pid
error_log = @run@/logs/php-fpm.log
daemonize = no

[wordpress]
user = www-data
group = www-data
listen = @run@/php-fpm.sock
listen.owner = www-data
listen.group = www-data
listen.mode = 0660
pm = static
pm.max_children = 4
catch_workers_output = yes
; php_value, not php_admin_value: WordPress moves the log to its debug log itself.
php_value[error_log] = @run@/logs/php.log
php_value[log_errors] = On
; A plugin that a test rewrites must not be served from a stale cache.
php_admin_value[opcache.revalidate_freq] = 0
"""


def php_fpm_conf(run):
    """php-fpm's configuration: one static pool on the run's socket, logging into the run."""
    return _fill(_PHP_FPM, run=run)


_NGINX_PHP_LOCATION = r"""
      location ~ \.php$ {
        try_files $uri =404;
        include /etc/nginx/fastcgi.conf;
        fastcgi_pass unix:@run@/php-fpm.sock;"""

_NGINX = r"""daemon off;
worker_processes 2;
user www-data;
pid @run@/nginx.pid;
error_log @run@/logs/nginx-error.log warn;
events { worker_connections 256; }
http {
  include /etc/nginx/mime.types;
  default_type application/octet-stream;
  log_format quillmere '$host $server_port $request_method $request_uri $status';
  access_log @run@/logs/access.log quillmere;
  client_body_temp_path @run@/nginx/body;
  fastcgi_temp_path @run@/nginx/fastcgi;
  proxy_temp_path @run@/nginx/proxy;
  uwsgi_temp_path @run@/nginx/uwsgi;
  scgi_temp_path @run@/nginx/scgi;
  ssl_certificate @run@/tls/site.crt;
  ssl_certificate_key @run@/tls/site.key;
  ssl_protocols TLSv1.2 TLSv1.3;
  root @run@/site;
  index index.php;

  server {
    listen @address@:443 ssl;
    server_name @site_host@;
    location / { try_files $uri $uri/ /index.php?$args; }
    @php_location@
    }
    # A second WordPress, installed in a folder of the same host.
    location ^~ /blog/ {
      root @run@/blog-root;
      try_files $uri $uri/ /blog/index.php?$args;
      @php_location@
      }
    }
  }

  # The same site under its other name, behind a server that hides the Authorization header
  # from PHP as some hosts do; other headers still arrive.
  server {
    listen @address@:443 ssl;
    server_name @www_host@;
    location / { try_files $uri $uri/ /index.php?$args; }
    @php_location@
      fastcgi_param HTTP_AUTHORIZATION "";
    }
  }
}
"""


def nginx_conf(run, address):
    """nginx's configuration: shop.test (with a second WordPress in /blog) and www.shop.test,
    which drops the Authorization header, both on ADDRESS:443 with the run's certificate."""
    # The PHP location is filled in first: it holds @run@ itself.
    text = _NGINX.replace("@php_location@", _NGINX_PHP_LOCATION)
    return _fill(text, run=run, address=address, site_host=SITE_HOST, www_host=WWW_HOST)


_APACHE_PHP_HANDLER = r"""
  <FilesMatch "\.php$">
    <If "-f %{REQUEST_FILENAME}">
      SetHandler "proxy:unix:@run@/php-fpm.sock|fcgi://localhost"
    </If>
  </FilesMatch>"""

_APACHE = r"""ServerName @site_host@
ServerRoot @run@/apache
DefaultRuntimeDir @run@/apache
PidFile @run@/apache/apache2.pid
Mutex file:@run@/apache default
User www-data
Group www-data
ErrorLog @run@/logs/apache-error.log
LogLevel warn
StartServers 1
ServerLimit 2
ThreadsPerChild 16
MaxRequestWorkers 32
TypesConfig /etc/mime.types
DirectoryIndex index.php index.html
# The request's target as the client sent it, before anything decodes or rewrites it, so
# that the access log reads as nginx's: "host port method uri status".
LogFormat "%v %p %m %<{QUILLMERE_URI}e %>s" quillmere
CustomLog @run@/logs/access.log quillmere
Listen @address@:443
SSLEngine on
SSLCertificateFile @run@/tls/site.crt
SSLCertificateKeyFile @run@/tls/site.key
SSLProtocol -all +TLSv1.2 +TLSv1.3
SSLSessionCache shmcb:@run@/apache/ssl_scache(512000)
<Directory />
  AllowOverride None
  Require all denied
</Directory>
<Directory @run@/site>
  AllowOverride All
  Require all granted
</Directory>
<Directory @run@/blog-root>
  AllowOverride All
  Require all granted
</Directory>

<VirtualHost @address@:443>
  ServerName @site_host@
  DocumentRoot @run@/site
  RewriteEngine On
  RewriteCond %{THE_REQUEST} "^\S+ (\S+)"
  RewriteRule ^ - [E=QUILLMERE_URI:%1]
  # A second WordPress, installed in a folder of the same host.
  Alias /blog @run@/blog-root/blog
  @php_handler@
</VirtualHost>

# The same site under its other name, behind a server that hides the Authorization header
# from PHP as some hosts do; other headers still arrive.
<VirtualHost @address@:443>
  ServerName @www_host@
  DocumentRoot @run@/site
  RequestHeader unset Authorization early
  RewriteEngine On
  RewriteCond %{THE_REQUEST} "^\S+ (\S+)"
  RewriteRule ^ - [E=QUILLMERE_URI:%1]
  @php_handler@
</VirtualHost>
"""


def apache_conf(run, address):
    """Apache's configuration, as shared hosts run it: PHP from php-fpm through proxy_fcgi,
    the routing of WordPress's own .htaccess (AllowOverride All), and the same two names as
    nginx's."""
    modules = "".join(f"LoadModule {name}_module {APACHE_MODULES}/mod_{name}.so\n"
                      for name in _APACHE_MODULE_NAMES)
    text = _APACHE.replace("@php_handler@", _APACHE_PHP_HANDLER)
    return modules + _fill(text, run=run, address=address, site_host=SITE_HOST,
                           www_host=WWW_HOST)


_CONTROL = r"""#!/bin/sh
QUILLMERE_SITE_PATH=@folder@ QUILLMERE_SITE_SERVER=@server_software@ \
  exec @enter@php -d opcache.enable_cli=1 -d opcache.file_cache="@run@/opcache" \
  -d opcache.file_cache_only=1 -d opcache.revalidate_freq=0 "@control@" "@dir@" "$@"
"""


def control_script(run, site_dir, folder, server_software, control, enter=()):
    """The control command of the site in SITE_DIR (a WordPress in folder FOLDER of the host:
    "" or "/blog"): the site's own PHP runs CONTROL (scripts/wordpress-site.php), through
    ENTER (the words that run a command on the site's system; none on this machine). It tells
    WordPress which web server serves it (SERVER_SOFTWARE), so that WordPress writes Apache's
    .htaccess itself. Loading WordPress takes the PHP command line a good half second; with
    the compiled scripts kept in files from one call to the next it takes a fifth of that."""
    return _fill(_CONTROL, run=run, folder=folder, server_software=server_software,
                 enter="".join(f"{word} " for word in enter), control=control, dir=site_dir)
