<?php
// The command-line side of scripts/wordpress: installs the throwaway test site and changes it
// the way an administrator would, through WordPress's own functions (Debian packages no
// wp-cli). Run as root by scripts/wordpress, or by the tests through <run folder>/wp.
//
//   php wordpress-site.php SITE install ADMIN_EMAIL EDITOR_EMAIL [pretty|plain]
//       installs WordPress with pretty (/%postname%/, the default) or plain permalinks, an
//       administrator "admin", an editor "editor" and a subscriber "subscriber", each with
//       an application password;
//       prints them and WordPress's version as JSON
//   php wordpress-site.php SITE install-plugin ZIP   the upload page's installer, replacing
//                                                     a plugin already there
//   php wordpress-site.php SITE activate | deactivate | uninstall
//   php wordpress-site.php SITE reset ZIP             the state every test starts from: the
//                                                     plugin installed from ZIP when missing,
//                                                     active, and no names stored
//   php wordpress-site.php SITE option-get            {"exists":..,"value":..,"autoload":..}
//   php wordpress-site.php SITE option-set JSON       stores the decoded JSON as it is
//   php wordpress-site.php SITE option-delete
//   php wordpress-site.php SITE named-option NAME [JSON | --delete]
//       any other option of the site: prints {"exists":..,"value":..}, or stores the decoded
//       JSON (autoload off), or deletes it
//   php wordpress-site.php SITE site-icon on | off
//       gives the site an icon (a small PNG in the media library) or takes it away
//   php wordpress-site.php SITE app-password LOGIN [old]
//       a new application password for LOGIN, printed as WordPress shows it; with "old",
//       stored as WordPress before 6.8 stored it (a phpass hash), as on a site upgraded since
//   php wordpress-site.php SITE app-passwords LOGIN
//       LOGIN's application passwords as the profile lists them, newest last, as JSON:
//       [{"name":..,"last_used":..,"last_ip":..}]
//
// The host is shop.test, or QUILLMERE_SITE_HOST; a site in a folder of it names the folder in
// QUILLMERE_SITE_PATH ("/blog"); QUILLMERE_SITE_SERVER names the web server ("Apache", default
// "nginx"). Exits 0 on success; on failure prints one line to standard error and exits 1.

const QUILLMERE_SITE_PLUGIN = 'quillmere/quillmere.php';
const QUILLMERE_SITE_OPTION = 'quillmere_record';

function fail($message) {
    fwrite(STDERR, 'wordpress-site: ' . $message . "\n");
    exit(1);
}

if ($argc < 3) {
    fail('usage: php wordpress-site.php SITE COMMAND [ARG...]');
}
$site = rtrim($argv[1], '/');
$command = $argv[2];
$args = array_slice($argv, 3);
if (!is_file($site . '/wp-load.php')) {
    fail("no WordPress in $site");
}

// What WordPress expects of a request to its front page over HTTPS; application passwords
// exist only there.
$_SERVER['HTTP_HOST'] = getenv('QUILLMERE_SITE_HOST') ?: 'shop.test';
$_SERVER['SERVER_NAME'] = $_SERVER['HTTP_HOST'];
$_SERVER['HTTPS'] = 'on';
$_SERVER['SERVER_PORT'] = '443';
// WordPress decides from this whether Apache serves it, and then keeps the .htaccess of its
// permalinks (with the rule that hands PHP the Authorization header) itself.
$_SERVER['SERVER_SOFTWARE'] = getenv('QUILLMERE_SITE_SERVER') ?: 'nginx';
$folder = rtrim((string) getenv('QUILLMERE_SITE_PATH'), '/');
$_SERVER['REQUEST_URI'] = $folder . '/';
$_SERVER['REQUEST_METHOD'] = 'GET';
$_SERVER['SCRIPT_NAME'] = $folder . '/index.php';
$_SERVER['PHP_SELF'] = $folder . '/index.php';

if ($command === 'install') {
    // Without it wp-settings sees no tables and answers with a redirect to the installer.
    define('WP_INSTALLING', true);
}
require $site . '/wp-load.php';
require_once ABSPATH . 'wp-admin/includes/plugin.php';

// The site is offline: whatever WordPress would fetch (its own permalink probe while it
// installs, update checks) fails at once instead of waiting for a time-out.
add_filter('pre_http_request', function () {
    return new WP_Error('quillmere_offline', 'The test site is offline.');
}, 1);

function application_password($user_id, $old = false) {
    // WordPress wants every application password of a user to have a name of its own.
    $name = 'Quillmere tests ' . wp_generate_password(8, false);
    $made = WP_Application_Passwords::create_new_application_password($user_id, array('name' => $name));
    if (is_wp_error($made)) {
        fail('application password: ' . $made->get_error_message());
    }
    if ($old) {
        // WordPress before 6.8 kept a portable phpass hash of the password; an upgrade leaves
        // such hashes as they are.
        require_once ABSPATH . WPINC . '/class-phpass.php';
        $hasher = new PasswordHash(8, true);
        $items = WP_Application_Passwords::get_user_application_passwords($user_id);
        foreach ($items as $i => $item) {
            if ($item['uuid'] === $made[1]['uuid']) {
                $items[$i]['password'] = $hasher->HashPassword($made[0]);
            }
        }
        if (!update_user_meta($user_id, WP_Application_Passwords::USERMETA_KEY_APPLICATION_PASSWORDS, $items)) {
            fail('application password: the old hash was not stored');
        }
        clean_user_cache($user_id);
    }
    // As WordPress shows it to the user: groups of four, separated by spaces.
    return WP_Application_Passwords::chunk_password($made[0]);
}

function install_site($admin_email, $editor_email, $permalinks) {
    // The site has no mail: the new-site notice would only call a missing sendmail.
    if (!function_exists('wp_new_blog_notification')) {
        function wp_new_blog_notification() {
        }
    }
    require_once ABSPATH . 'wp-admin/includes/upgrade.php';
    $installed = wp_install('Quillmere test shop', 'admin', $admin_email, false, '', wp_generate_password(32), 'en_US');
    if (is_wp_error($installed) || empty($installed['user_id'])) {
        fail('wp_install failed');
    }
    global $wp_rewrite;
    $wp_rewrite->set_permalink_structure($permalinks === 'plain' ? '' : '/%postname%/');
    // A hard flush: on Apache, WordPress writes the rules into the site's .htaccess.
    flush_rewrite_rules(true);

    $editor_id = wp_insert_user(array(
        'user_login' => 'editor',
        'user_email' => $editor_email,
        'user_pass' => wp_generate_password(32),
        'role' => 'editor',
    ));
    if (is_wp_error($editor_id)) {
        fail('editor: ' . $editor_id->get_error_message());
    }
    $subscriber_email = 'subscriber@' . $_SERVER['HTTP_HOST'];
    $subscriber_id = wp_insert_user(array(
        'user_login' => 'subscriber',
        'user_email' => $subscriber_email,
        'user_pass' => wp_generate_password(32),
        'role' => 'subscriber',
    ));
    if (is_wp_error($subscriber_id)) {
        fail('subscriber: ' . $subscriber_id->get_error_message());
    }
    echo json_encode(array(
        'version' => get_bloginfo('version'),
        'admin' => array(
            'login' => 'admin',
            'email' => $admin_email,
            'password' => application_password((int) $installed['user_id']),
        ),
        'editor' => array(
            'login' => 'editor',
            'email' => $editor_email,
            'password' => application_password((int) $editor_id),
        ),
        'subscriber' => array(
            'login' => 'subscriber',
            'email' => $subscriber_email,
            'password' => application_password((int) $subscriber_id),
        ),
    ), JSON_UNESCAPED_SLASHES) . "\n";
}

// The same installer as the upload page (Plugins, Add New, Upload Plugin), so the zip is
// checked and unpacked by WordPress itself.
function install_plugin($zip) {
    require_once ABSPATH . 'wp-admin/includes/file.php';
    require_once ABSPATH . 'wp-admin/includes/class-wp-upgrader.php';
    if (!is_file($zip)) {
        fail("no package at $zip");
    }
    if (!WP_Filesystem()) {
        fail('no direct file access');
    }
    // The installer deletes the package it unpacked; the caller's file stays.
    $package = wp_tempnam('quillmere.zip');
    if (!copy($zip, $package)) {
        fail('cannot copy the package');
    }
    $skin = new Automatic_Upgrader_Skin();
    $upgrader = new Plugin_Upgrader($skin);
    $result = $upgrader->install($package, array('overwrite_package' => true));
    if (is_file($package)) {
        unlink($package);
    }
    if (is_wp_error($result)) {
        fail('install: ' . $result->get_error_message());
    }
    if ($result !== true) {
        $messages = $skin->get_upgrade_messages();
        fail('install: ' . (count($messages) > 0 ? strip_tags(end($messages)) : 'refused'));
    }
    if ($upgrader->plugin_info() !== QUILLMERE_SITE_PLUGIN) {
        fail('install: the package holds ' . var_export($upgrader->plugin_info(), true));
    }
}

function option_get() {
    global $wpdb;
    $row = $wpdb->get_row($wpdb->prepare(
        "SELECT option_value, autoload FROM $wpdb->options WHERE option_name = %s", QUILLMERE_SITE_OPTION));
    echo wp_json_encode(array(
        'exists' => $row !== null,
        'value' => $row !== null ? maybe_unserialize($row->option_value) : null,
        'autoload' => $row !== null ? $row->autoload : '',
    ), JSON_UNESCAPED_SLASHES) . "\n";
}

function named_option($args) {
    if (count($args) < 1 || count($args) > 2 || $args[0] === '') {
        fail('named-option NAME [JSON | --delete]');
    }
    $name = $args[0];
    if (count($args) === 1) {
        $value = get_option($name, null);
        echo wp_json_encode(array('exists' => $value !== null, 'value' => $value), JSON_UNESCAPED_SLASHES) . "\n";
        return;
    }
    delete_option($name);
    if ($args[1] === '--delete') {
        return;
    }
    $value = json_decode($args[1], true);
    if ($value === null && trim($args[1]) !== 'null') {
        fail('named-option: not JSON');
    }
    if (!add_option($name, $value, '', 'no')) {
        fail('named-option: not stored');
    }
}

// A 1x1 PNG: WordPress needs no image library to take it.
const QUILLMERE_SITE_ICON_PNG =
    'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';

function site_icon($state) {
    $old = (int) get_option('site_icon', 0);
    if ($old > 0) {
        wp_delete_attachment($old, true);
    }
    delete_option('site_icon');
    if ($state === 'off') {
        return;
    }
    require_once ABSPATH . 'wp-admin/includes/image.php';
    $upload = wp_upload_bits('quillmere-icon.png', null, base64_decode(QUILLMERE_SITE_ICON_PNG));
    if (!empty($upload['error'])) {
        fail('site-icon: ' . $upload['error']);
    }
    $id = wp_insert_attachment(array(
        'post_mime_type' => 'image/png',
        'post_title' => 'Site icon',
        'post_status' => 'inherit',
    ), $upload['file']);
    if (is_wp_error($id) || !$id) {
        fail('site-icon: no attachment');
    }
    wp_update_attachment_metadata($id, wp_generate_attachment_metadata($id, $upload['file']));
    update_option('site_icon', $id);
}

switch ($command) {
    case 'install':
        if (count($args) < 2 || count($args) > 3 || !in_array($args[2] ?? 'pretty', array('pretty', 'plain'), true)) {
            fail('install ADMIN_EMAIL EDITOR_EMAIL [pretty|plain]');
        }
        install_site($args[0], $args[1], $args[2] ?? 'pretty');
        break;
    case 'install-plugin':
        if (count($args) !== 1) {
            fail('install-plugin ZIP');
        }
        install_plugin($args[0]);
        break;
    case 'reset':
        if (count($args) !== 1) {
            fail('reset ZIP');
        }
        if (!is_file(WP_PLUGIN_DIR . '/' . QUILLMERE_SITE_PLUGIN)) {
            install_plugin($args[0]);
        }
        if (!is_plugin_active(QUILLMERE_SITE_PLUGIN)) {
            $activated = activate_plugin(QUILLMERE_SITE_PLUGIN);
            if (is_wp_error($activated)) {
                fail('activate: ' . $activated->get_error_message());
            }
        }
        delete_option(QUILLMERE_SITE_OPTION);
        break;
    case 'activate':
        $activated = activate_plugin(QUILLMERE_SITE_PLUGIN);
        if (is_wp_error($activated)) {
            fail('activate: ' . $activated->get_error_message());
        }
        break;
    case 'deactivate':
        deactivate_plugins(QUILLMERE_SITE_PLUGIN, true);
        break;
    case 'uninstall':
        require_once ABSPATH . 'wp-admin/includes/file.php';
        deactivate_plugins(QUILLMERE_SITE_PLUGIN, true);
        if (is_dir(WP_PLUGIN_DIR . '/quillmere')) {
            $deleted = delete_plugins(array(QUILLMERE_SITE_PLUGIN));
            if ($deleted !== true) {
                fail('uninstall: ' . (is_wp_error($deleted) ? $deleted->get_error_message() : 'refused'));
            }
        }
        break;
    case 'option-get':
        option_get();
        break;
    case 'option-set':
        if (count($args) !== 1) {
            fail('option-set JSON');
        }
        $value = json_decode($args[0], true);
        if ($value === null && trim($args[0]) !== 'null') {
            fail('option-set: not JSON');
        }
        delete_option(QUILLMERE_SITE_OPTION);
        if (!add_option(QUILLMERE_SITE_OPTION, $value, '', 'no')) {
            fail('option-set: not stored');
        }
        break;
    case 'option-delete':
        delete_option(QUILLMERE_SITE_OPTION);
        break;
    case 'named-option':
        named_option($args);
        break;
    case 'site-icon':
        if (count($args) !== 1 || !in_array($args[0], array('on', 'off'), true)) {
            fail('site-icon on | off');
        }
        site_icon($args[0]);
        break;
    case 'app-password':
        if (count($args) < 1 || count($args) > 2 || (count($args) === 2 && $args[1] !== 'old')) {
            fail('app-password LOGIN [old]');
        }
        $user = get_user_by('login', $args[0]);
        if (!$user) {
            fail("no user {$args[0]}");
        }
        echo application_password($user->ID, count($args) === 2) . "\n";
        break;
    case 'app-passwords':
        if (count($args) !== 1) {
            fail('app-passwords LOGIN');
        }
        $user = get_user_by('login', $args[0]);
        if (!$user) {
            fail("no user {$args[0]}");
        }
        // What the profile page lists of each: its name, when and from where it was last used.
        $shown = array();
        foreach (WP_Application_Passwords::get_user_application_passwords($user->ID) as $item) {
            $shown[] = array('name' => $item['name'], 'last_used' => $item['last_used'], 'last_ip' => $item['last_ip']);
        }
        echo json_encode($shown) . "\n";
        break;
    default:
        fail("unknown command $command");
}
exit(0);
